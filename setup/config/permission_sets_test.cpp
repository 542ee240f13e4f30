/*
 * Checks the catalogue that permission_catalogue builds: the keys and their order, each set's
 * sizes, the one-operation pairing of permitting and refusing entries, the default sets' members
 * and order, and the dialog set's extra pairs. Each test builds a fresh catalogue. The order
 * checks rely on the catalogue and each manifest's entries iterating in name order.
 */
#include "setup/config/permission_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kg::setup {
namespace {

using shell::PermissionCatalogue;
using shell::PermissionManifest;
using Strings = std::vector<std::string>;

// The operations an entry permits (or, for a refusing entry, refuses), over a set's entries.
std::set<std::string> operations(const PermissionManifest& manifest, bool permitting) {
  // A std::set, so an operation covered by several entries counts once: dialog's permit-ask,
  // permit-confirm and permit-message all give "message", leaving 3 operations from 5 permitting
  // entries.
  std::set<std::string> out;
  for (const auto& [name, entry] : manifest.entries) {
    const Strings& listed = permitting ? entry.permitted_operations : entry.refused_operations;
    out.insert(listed.begin(), listed.end());
  }
  return out;
}

Strings default_members(const PermissionCatalogue& catalogue, const std::string& key) {
  return catalogue.at(key).default_set.members;
}

TEST(PermissionSets, CarriesElevenSetsOfTheStatedSizesInByteOrder) {
  const PermissionCatalogue catalogue = permission_catalogue();
  struct Row {
    const char* key;
    std::size_t operations;
    std::size_t entries;
    std::size_t default_members;
  };
  // Entries are twice the operations plus twice any extra pairs (dialog: 2×3 + 2×2 = 10), and
  // default members equal the length of the standard list. Rows follow the byte order of keys, so
  // "core" precedes "core.app" and "dialog" comes last.
  const Row rows[] = {
      {"core", 0, 0, 9},           {"core.app", 16, 32, 8},
      {"core.event", 4, 8, 4},     {"core.image", 5, 10, 5},
      {"core.menu", 22, 44, 22},   {"core.path", 8, 16, 8},
      {"core.resources", 1, 2, 1}, {"core.tray", 12, 24, 12},
      {"core.webview", 18, 36, 4}, {"core.window", 79, 158, 28},
      {"dialog", 3, 10, 3},
  };
  ASSERT_EQ(catalogue.size(), std::size(rows));
  // Walks the catalogue in its own order, so a row out of place fails on the key check.
  auto set = catalogue.begin();
  std::size_t all_operations = 0;
  std::size_t all_entries = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(set->first, row.key);
    const PermissionManifest& manifest = set->second;
    EXPECT_EQ(operations(manifest, true).size(), row.operations) << row.key;
    EXPECT_EQ(manifest.entries.size(), row.entries) << row.key;
    EXPECT_EQ(manifest.default_set.members.size(), row.default_members) << row.key;
    all_operations += operations(manifest, true).size();
    all_entries += manifest.entries.size();
    ++set;
  }
  // These are the sums of the rows above; changing a row means changing them too.
  EXPECT_EQ(all_operations, 168u);
  EXPECT_EQ(all_entries, 340u);
}

TEST(PermissionSets, EveryEntryPermitsOrRefusesOneOperationInPairs) {
  for (const auto& [key, manifest] : permission_catalogue()) {
    EXPECT_EQ(manifest.default_set.name, "standard") << key;
    EXPECT_EQ(manifest.default_set.description, "") << key;
    EXPECT_TRUE(manifest.named_sets.empty()) << key;
    std::size_t permitting = 0;
    bool refusing_seen = false;
    for (const auto& [name, entry] : manifest.entries) {
      EXPECT_EQ(entry.name, name);
      const bool permits = name.starts_with("permit-");
      EXPECT_TRUE(permits || name.starts_with("refuse-")) << name;
      EXPECT_EQ(entry.permitted_operations.size(), permits ? 1u : 0u) << name;
      EXPECT_EQ(entry.refused_operations.size(), permits ? 0u : 1u) << name;
      // All permitting entries must come before the first refusing one, which holds because
      // "permit-" sorts before "refuse-" in name order.
      EXPECT_FALSE(permits && refusing_seen) << key << ": " << name << " after a refusing entry";
      refusing_seen = refusing_seen || !permits;
      permitting += permits;
      // The refusing twin covers the same operation.
      if (permits) {
        // substr(7) drops the seven characters of "permit-", so "permit-open" looks up
        // "refuse-open".
        const auto twin = manifest.entries.find("refuse-" + name.substr(7));
        ASSERT_NE(twin, manifest.entries.end()) << name;
        EXPECT_EQ(twin->second.refused_operations, entry.permitted_operations);
      }
    }
    // Since every permitting entry has a refusing twin, twice their count equalling the total
    // rules out unpaired refusing entries.
    EXPECT_EQ(permitting * 2, manifest.entries.size()) << key;
    // The core set's members refer to other sets, such as "core.path/standard", not to entries of
    // its own, so the member checks below skip it.
    if (key == "core")
      continue;
    for (const std::string& member : manifest.default_set.members) {
      EXPECT_TRUE(member.starts_with("permit-")) << member;
      EXPECT_TRUE(manifest.entries.contains(member)) << member;
    }
  }
}

TEST(PermissionSets, CoreSetGroupsNinePluginDefaultSets) {
  const PermissionCatalogue catalogue = permission_catalogue();
  EXPECT_TRUE(catalogue.at("core").entries.empty());
  EXPECT_EQ(default_members(catalogue, "core"),
            (Strings{"core.path/standard", "core.event/standard", "core.window/standard",
                     "core.webview/standard", "core.app/standard", "core.image/standard",
                     "core.resources/standard", "core.menu/standard", "core.tray/standard"}));
}

TEST(PermissionSets, DefaultSetsKeepTheirOrder) {
  const PermissionCatalogue catalogue = permission_catalogue();
  EXPECT_EQ(default_members(catalogue, "core.app"),
            (Strings{"permit-version", "permit-name", "permit-shell_version", "permit-identifier",
                     "permit-bundle_type", "permit-register_listener", "permit-remove_listener",
                     "permit-supports_multiple_windows"}));
  EXPECT_EQ(default_members(catalogue, "core.event"),
            (Strings{"permit-listen", "permit-unlisten", "permit-emit", "permit-emit_to"}));
  EXPECT_EQ(default_members(catalogue, "core.webview"),
            (Strings{"permit-get_all_webviews", "permit-webview_position", "permit-webview_size",
                     "permit-internal_toggle_devtools"}));
  const Strings window = default_members(catalogue, "core.window");
  EXPECT_EQ(window.front(), "permit-get_all_windows");
  EXPECT_EQ(window.back(), "permit-internal_toggle_maximize");
  EXPECT_EQ(default_members(catalogue, "dialog"),
            (Strings{"permit-message", "permit-save", "permit-open"}));
}

// These three are among the window table's other operations: they have both entries, but the
// default set leaves them out.
TEST(PermissionSets, WindowDefaultsLackWhatThePageAddsThoughTheirEntriesExist) {
  const PermissionCatalogue catalogue = permission_catalogue();
  const PermissionManifest& window = catalogue.at("core.window");
  for (const std::string operation : {"close", "minimize", "start_dragging"}) {
    const Strings& members = window.default_set.members;
    EXPECT_EQ(std::count(members.begin(), members.end(), "permit-" + operation), 0) << operation;
    EXPECT_TRUE(window.entries.contains("permit-" + operation));
    EXPECT_TRUE(window.entries.contains("refuse-" + operation));
  }
}

TEST(PermissionSets, AskAndConfirmCoverTheMessageOperation) {
  const PermissionCatalogue catalogue = permission_catalogue();
  const PermissionManifest& dialog = catalogue.at("dialog");
  EXPECT_EQ(operations(dialog, true), (std::set<std::string>{"message", "open", "save"}));
  EXPECT_EQ(operations(dialog, false), (std::set<std::string>{"message", "open", "save"}));
  // Both extra names and the operation's own name cover the same single operation.
  for (const char* pair : {"ask", "confirm", "message"}) {
    EXPECT_EQ(dialog.entries.at(std::string("permit-") + pair).permitted_operations,
              Strings{"message"});
    EXPECT_EQ(dialog.entries.at(std::string("refuse-") + pair).refused_operations,
              Strings{"message"});
  }
  Strings names;
  for (const auto& [name, entry] : dialog.entries)
    names.push_back(name);
  // Byte order of names, with all permitting entries before all refusing ones, whatever the table
  // order.
  EXPECT_EQ(names, (Strings{"permit-ask", "permit-confirm", "permit-message", "permit-open",
                            "permit-save", "refuse-ask", "refuse-confirm", "refuse-message",
                            "refuse-open", "refuse-save"}));
}

}  // namespace
}  // namespace kg::setup
