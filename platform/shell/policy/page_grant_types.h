// The page grant: which of the shell's plugin operations a page may call, from which windows and
// web views, and from which pages.
//
// An operation key is "shell:<plugin>/<operation>" ("shell:window/minimize"); a name without
// the "shell:" prefix is one of the program's own commands.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/shell/policy/glob_pattern.h"

namespace kg::shell {

inline constexpr std::string_view kOperationKeyPrefix = "shell:";
inline constexpr char kOperationKeySeparator = '/';

std::string operation_key(std::string_view plugin, std::string_view operation);

// Pages served by the shell itself (see LocalPages), or pages whose whole address matches a
// pattern.
struct LocalOrigin {};
struct RemoteOrigin {
  GlobPattern address;
};
using GrantOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct GrantEntry {
  GrantOrigin origin;
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  // A key into the grant's scope tables.
  std::optional<std::string> scope;
};

// Operation key to its entries; never an empty list.
using CommandTable = std::map<std::string, std::vector<GrantEntry>, std::less<>>;
using AllowedCommandTable = CommandTable;
using DeniedCommandTable = CommandTable;

// Values that narrow what a granted operation may reach, by scope key.
using ScopeTable = std::map<std::string, std::vector<std::string>, std::less<>>;

struct PageGrant {
  AllowedCommandTable allowed;
  DeniedCommandTable denied;
  ScopeTable operation_scopes;
  ScopeTable global_scopes;
  // When set, the program's own commands must be granted like plugin operations.
  bool gate_own_commands = false;
};

}  // namespace kg::shell
