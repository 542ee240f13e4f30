/*
 * Checks page_grant against the program's real permission catalogue in four ways. It checks the
 * shape of every entry, and compares the exact key set with one recomputed here. It checks the
 * error texts when the catalogue lacks a set or entry. It also checks how shell::check_page_call
 * routes calls by origin, window label, call key and command name. The local
 * core_default_operations repeats the walk with catalogue.at and literal separators, so a missing
 * piece throws here instead of producing an error result.
 */
#include "setup/config/page_grant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/shell/policy/page_call_check.h"
#include "setup/config/permission_sets.h"

namespace kg::setup {
namespace {

using shell::CallRoute;

// The operation keys that the core set's default set stands for: each plugin default set it
// names, each permitting entry of that set, each operation of that entry.
std::set<std::string> core_default_operations() {
  const shell::PermissionCatalogue catalogue = permission_catalogue();
  std::set<std::string> keys;
  for (const std::string& member : catalogue.at("core").default_set.members) {
    // A member such as "core.window/standard" gives the set key "core.window" and the plugin
    // "window", matching the reference form in the error texts below.
    const std::string set_key = member.substr(0, member.find('/'));
    const std::string plugin = set_key.substr(std::string("core.").size());
    const shell::PermissionManifest& manifest = catalogue.at(set_key);
    for (const std::string& entry : manifest.default_set.members) {
      for (const std::string& operation : manifest.entries.at(entry).permitted_operations)
        keys.insert(shell::operation_key(plugin, operation));
    }
  }
  return keys;
}

shell::PageGrant built_grant() {
  auto grant = page_grant(permission_catalogue());
  EXPECT_TRUE(grant) << grant.error();
  return std::move(grant).value();
}

TEST(PageGrant, HoldsNinetyFiveLocalEntriesForTheSetupWindow) {
  const shell::PageGrant grant = built_grant();
  // 95 keys: the 92 operations of the core default set plus window close, minimize and
  // start_dragging, which are not among those 92.
  ASSERT_EQ(grant.allowed.size(), 95u);
  EXPECT_TRUE(grant.denied.empty());
  EXPECT_TRUE(grant.operation_scopes.empty());
  EXPECT_TRUE(grant.global_scopes.empty());
  EXPECT_FALSE(grant.gate_own_commands);
  std::vector<std::string> keys;
  // Every entry has the same shape: a local origin, the single window pattern "setup", no webview
  // patterns and no scope.
  for (const auto& [key, entries] : grant.allowed) {
    keys.push_back(key);
    EXPECT_TRUE(key.starts_with("shell:")) << key;
    ASSERT_EQ(entries.size(), 1u) << key;
    const shell::GrantEntry& entry = entries.front();
    EXPECT_TRUE(std::holds_alternative<shell::LocalOrigin>(entry.origin)) << key;
    ASSERT_EQ(entry.window_patterns.size(), 1u) << key;
    EXPECT_EQ(entry.window_patterns.front().text(), "setup");
    EXPECT_TRUE(entry.webview_patterns.empty()) << key;
    EXPECT_FALSE(entry.scope) << key;
  }
  // These are the first and last keys in the grant's iteration order.
  EXPECT_EQ(keys.front(), "shell:app/bundle_type");
  EXPECT_EQ(keys.back(), "shell:window/title");
}

TEST(PageGrant, IsTheCoreDefaultSetPlusCloseMinimizeAndStartDragging) {
  std::set<std::string> expected = core_default_operations();
  ASSERT_EQ(expected.size(), 92u);
  // The default sets grant no dialog operation, so dialog calls are refused in the routing test
  // below.
  EXPECT_TRUE(std::none_of(expected.begin(), expected.end(), [](const std::string& key) {
    return key.starts_with("shell:dialog/");
  }));
  expected.insert({"shell:window/close", "shell:window/minimize", "shell:window/start_dragging"});
  std::set<std::string> granted;
  for (const auto& [key, entries] : built_grant().allowed)
    granted.insert(key);
  EXPECT_EQ(granted, expected);
}

TEST(PageGrant, RefusesACatalogueThatLacksWhatTheCoreSetNames) {
  // Three copies of the catalogue, each lacking one piece. Row holds a reference, so these copies
  // must outlive rows.
  shell::PermissionCatalogue no_core = permission_catalogue();
  no_core.erase("core");
  shell::PermissionCatalogue no_window_set = permission_catalogue();
  no_window_set.erase("core.window");
  shell::PermissionCatalogue no_entry = permission_catalogue();
  // The event plugin's default set names permit-listen, so removing only the entry leaves a
  // dangling member.
  no_entry.at("core.event").entries.erase("permit-listen");
  struct Row {
    const char* name;
    const shell::PermissionCatalogue& catalogue;
    const char* error;
  };
  const Row rows[] = {
      {"no core set", no_core, "the permission catalogue has no core set"},
      {"no window set", no_window_set,
       "the core set names no core plugin's set: core.window/standard"},
      {"no entry", no_entry, "the default set of core.event names no entry permit-listen"},
  };
  for (const Row& row : rows) {
    const auto grant = page_grant(row.catalogue);
    ASSERT_FALSE(grant) << row.name;
    EXPECT_EQ(grant.error(), row.error) << row.name;
  }
}

TEST(PageGrant, AdmitsExactlyWhatTheSetupPageNeeds) {
  const shell::PageGrant grant = built_grant();
  // The call key the shell expects. A key differing in one character, or an empty key, gives
  // DropCall rather than a refusal message.
  constexpr std::string_view kKey = "AbCdEfGhIjKlMnOpQrSt";
  const shell::ShellFacts facts{
      std::string(kKey),
      shell::local_pages_for_protocol("kgsetup", {}),
      {"path", "event", "window", "webview", "app", "resources", "image", "menu", "dialog"}};
  const shell::CallOrigin setup{"kgsetup://localhost/setup.html", "setup", "setup"};
  // The window label must match "setup" exactly: "Setup" and "setup2" are both refused.
  const shell::CallOrigin capital{"kgsetup://localhost/setup.html", "Setup", "Setup"};
  const shell::CallOrigin longer{"kgsetup://localhost/setup.html", "setup2", "setup2"};
  // A remote page is refused even for the program's own command "install". Own commands skip the
  // grant only for local pages.
  const shell::CallOrigin remote{"https://kesselgrint.app/", "setup", "setup"};
  const auto plugin = [](const char* name, const char* operation) -> CallRoute {
    return shell::ToPlugin{name, operation};
  };
  const auto refused = [](std::string text) -> CallRoute { return shell::Refuse{std::move(text)}; };
  struct Row {
    const char* name;
    shell::CallOrigin origin;
    std::string_view key;
    CallRoute route;
  };
  const Row rows[] = {
      {"shell:window/minimize", setup, kKey, plugin("window", "minimize")},
      {"shell:window/close", setup, kKey, plugin("window", "close")},
      {"shell:window/start_dragging", setup, kKey, plugin("window", "start_dragging")},
      {"shell:window/internal_toggle_maximize", setup, kKey,
       plugin("window", "internal_toggle_maximize")},
      {"shell:event/listen", setup, kKey, plugin("event", "listen")},
      {"shell:event/unlisten", setup, kKey, plugin("event", "unlisten")},
      {"shell:window/minimize", capital, kKey,
       refused("Command shell:window/minimize not allowed by ACL")},
      {"shell:window/minimize", longer, kKey,
       refused("Command shell:window/minimize not allowed by ACL")},
      {"shell:window/maximize", setup, kKey,
       refused("Command shell:window/maximize not allowed by ACL")},
      {"shell:window/set_title", setup, kKey,
       refused("Command shell:window/set_title not allowed by ACL")},
      {"shell:tray/new", setup, kKey, refused("plugin tray not found")},
      {"shell:dialog/open", setup, kKey, refused("Command shell:dialog/open not allowed by ACL")},
      {"shell:dialog/message", setup, kKey,
       refused("Command shell:dialog/message not allowed by ACL")},
      {"info", setup, kKey, shell::ToDispatcher{}},
      {"install", setup, kKey, shell::ToDispatcher{}},
      {"no_such_command", setup, kKey, shell::ToDispatcher{}},
      {"install", remote, kKey, refused("Command install not allowed by ACL")},
      {"shell:window/minimize", remote, kKey,
       refused("Command shell:window/minimize not allowed by ACL")},
      {"shell:window/minimize", setup, "AbCdEfGhIjKlMnOpQrSs", shell::DropCall{}},
      {"info", setup, "", shell::DropCall{}},
  };
  for (const Row& row : rows) {
    // CallRoute values are compared whole, so the refusal text must match too.
    EXPECT_EQ(shell::check_page_call(grant, facts, row.origin, row.key, row.name), row.route)
        << row.name << " from " << row.origin.page_address << " in " << row.origin.window_label;
  }
}

}  // namespace
}  // namespace kg::setup
