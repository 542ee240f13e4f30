// The check every page call passes before the shell carries it out: where it comes from, whether
// it carries this process's invoke key, whether the grant admits it, and where it goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/shell/policy/page_address.h"
#include "platform/shell/policy/page_grant_types.h"

namespace kg::shell {

// The pages that count as the shell's own ("local"); every other page is remote.
struct LocalPages {
  // The page protocol that serves the embedded page files: scheme and host ("kgsetup",
  // "localhost"); its port is not compared.
  PageAddress page_protocol;
  // The application's page address, compared by scheme, host and port: the page protocol's own
  // in a built program, the development server in a development build.
  PageAddress app_page;
  // Names of the protocols registered with the web view: "<page protocol
  // scheme>://<name>.localhost" is local too.
  std::vector<std::string> protocol_names;
};

// The local pages of a shell whose page protocol is "<scheme>://localhost", with `app_page` as
// the application's page address and `scheme` as its one registered protocol.
LocalPages local_pages_for_protocol(std::string_view scheme, std::optional<PageAddress> app_page);

// What the shell knows of itself; fixed for the application's life.
struct ShellFacts {
  std::string invoke_key;
  LocalPages local_pages;
  // Names of the registered plugins ("event", "window", ...).
  std::vector<std::string> plugins;
};

// Where the call was made: the calling page's address and the labels of its window and web view.
struct CallOrigin {
  std::string_view page_address;
  std::string_view window_label;
  std::string_view webview_label;
};

// Outcomes. DropCall: answer nothing. ToDispatcher: hand the call to the program's command
// dispatcher; when it declines the name, answer command_not_found(name). ToPlugin: hand the
// operation to the registered plugin; when it declines the operation, answer
// command_not_found(operation). Refuse: answer with this error text.
struct DropCall {
  bool operator==(const DropCall&) const = default;
};
struct ToDispatcher {
  bool operator==(const ToDispatcher&) const = default;
};
struct ToPlugin {
  std::string plugin;
  std::string operation;
  bool operator==(const ToPlugin&) const = default;
};
struct Refuse {
  std::string message;
  bool operator==(const Refuse&) const = default;
};
using CallRoute = std::variant<DropCall, ToDispatcher, ToPlugin, Refuse>;

CallRoute check_page_call(const PageGrant& grant, const ShellFacts& shell, const CallOrigin& origin,
                          std::string_view invoke_key, std::string_view name);

// "Command <name> not found".
std::string command_not_found(std::string_view name);

}  // namespace kg::shell
