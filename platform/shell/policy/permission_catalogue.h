// The shell's permission catalogue: for each plugin, one permitting and one refusing entry per
// operation and the set of entries a plugin grants by default; the core set groups the core
// plugins' default sets.
//
// Naming: a set's key is its plugin's name, with "core." in front for the shell's core plugins
// ("core.window"), and "core" for the core set. Entries are "permit-<operation>" and
// "refuse-<operation>" ("permit-start_dragging"); a plugin's default set is named "standard"; a
// set is referred to from another set as "<set key>/<set name>" ("core.window/standard").
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kg::shell {

inline constexpr std::string_view kCoreSetKey = "core";
inline constexpr std::string_view kCorePluginSetPrefix = "core.";
inline constexpr std::string_view kPermitPrefix = "permit-";
inline constexpr std::string_view kRefusePrefix = "refuse-";
inline constexpr std::string_view kDefaultSetName = "standard";
inline constexpr char kSetReferenceSeparator = '/';

struct PermissionEntry {
  std::string name;
  std::vector<std::string> permitted_operations;
  std::vector<std::string> refused_operations;
};

// A named group of entries of the same set, or, in the core set, of other sets.
struct PermissionSet {
  std::string name;
  std::string description;
  std::vector<std::string> members;
};

struct PermissionManifest {
  PermissionSet default_set;
  std::map<std::string, PermissionEntry> entries;
  std::map<std::string, PermissionSet> named_sets;
};

using PermissionCatalogue = std::map<std::string, PermissionManifest>;

}  // namespace kg::shell
