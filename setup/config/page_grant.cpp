#include "setup/config/page_grant.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/config/app_constants.h"

namespace kg::setup {
namespace {

struct Operation {
  std::string plugin;
  std::string operation;
};

// The window operations of the page's title strip and Close button, which no default set holds.
constexpr std::string_view kTitleStripPlugin = "window";
constexpr std::string_view kTitleStripOperations[] = {"close", "minimize", "start_dragging"};

// The operations that the core set's default set stands for: each member names a core plugin's
// default set ("core.<plugin>/standard"), each member of that names one of the plugin's
// permitting entries, and each of these permits operations of that plugin.
Result<std::vector<Operation>> core_default_operations(
    const shell::PermissionCatalogue& catalogue) {
  const auto core = catalogue.find(std::string(shell::kCoreSetKey));
  if (core == catalogue.end())
    return fail("the permission catalogue has no core set");
  std::vector<Operation> operations;
  for (const std::string& reference : core->second.default_set.members) {
    const std::string key = reference.substr(0, reference.find(shell::kSetReferenceSeparator));
    const auto set = catalogue.find(key);
    if (set == catalogue.end() || !key.starts_with(shell::kCorePluginSetPrefix))
      return fail("the core set names no core plugin's set: " + reference);
    const std::string plugin = key.substr(shell::kCorePluginSetPrefix.size());
    const shell::PermissionManifest& manifest = set->second;
    for (const std::string& member : manifest.default_set.members) {
      const auto entry = manifest.entries.find(member);
      if (entry == manifest.entries.end())
        return fail("the default set of " + key + " names no entry " + member);
      for (const std::string& operation : entry->second.permitted_operations)
        operations.push_back({plugin, operation});
    }
  }
  return operations;
}

}  // namespace

Result<shell::PageGrant> page_grant(const shell::PermissionCatalogue& catalogue) {
  auto operations = core_default_operations(catalogue);
  if (!operations)
    return fail(std::move(operations).error());
  for (std::string_view operation : kTitleStripOperations)
    operations->push_back({std::string(kTitleStripPlugin), std::string(operation)});

  auto window = shell::GlobPattern::compile(kSetupWindowLabel);
  if (!window)
    return fail(std::move(window).error());
  shell::PageGrant grant;
  for (const Operation& granted : *operations) {
    std::vector<shell::GrantEntry> entries;
    entries.push_back({shell::LocalOrigin{}, {*window}, {}, std::nullopt});
    grant.allowed.emplace(shell::operation_key(granted.plugin, granted.operation),
                          std::move(entries));
  }
  grant.gate_own_commands = false;
  return grant;
}

}  // namespace kg::setup
