/*
 * Decides the route of one page call. check_page_call classifies the calling page as local or
 * remote from its parsed address and drops calls with a wrong invoke key. It then consults the
 * grant's denied and allowed tables. Plain names may go to the dispatcher, while operation keys
 * are split into plugin and operation and reach only a registered plugin.
 */
#include "platform/shell/policy/page_call_check.h"

#include <algorithm>

namespace kg::shell {
namespace {

constexpr std::string_view kLocalHostSuffix = ".localhost";

// Local means the page protocol's scheme and host on any port, the exact application page, or the
// page protocol's scheme with host "<name>.localhost" for a registered name; an unparsable address
// is never local.
bool is_local(const LocalPages& local, const Result<PageAddress>& page) {
  if (!page)
    return false;
  if (page->scheme == local.page_protocol.scheme && page->host == local.page_protocol.host)
    return true;
  if (*page == local.app_page)
    return true;
  if (page->scheme != local.page_protocol.scheme || !page->host.ends_with(kLocalHostSuffix))
    return false;
  const std::string_view name =
      std::string_view(page->host).substr(0, page->host.size() - kLocalHostSuffix.size());
  return std::find(local.protocol_names.begin(), local.protocol_names.end(), name) !=
         local.protocol_names.end();
}

// A local entry covers local pages only; a remote entry covers remote pages whose raw address text
// matches its pattern.
bool applies_to(const GrantEntry& entry, bool local, std::string_view page_address) {
  if (std::holds_alternative<LocalOrigin>(entry.origin))
    return local;
  return !local && std::get<RemoteOrigin>(entry.origin).address.matches(page_address);
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [label](const GlobPattern& pattern) { return pattern.matches(label); });
}

// A denying entry applies on origin alone, without looking at labels, and beats any allowing one;
// an allowing entry also needs a matching web view or window label.
bool is_resolved(const PageGrant& grant, const CallOrigin& origin, bool local,
                 std::string_view name) {
  if (const auto denied = grant.denied.find(name); denied != grant.denied.end()) {
    for (const GrantEntry& entry : denied->second) {
      if (applies_to(entry, local, origin.page_address))
        return false;
    }
  }
  const auto allowed = grant.allowed.find(name);
  if (allowed == grant.allowed.end())
    return false;
  return std::any_of(allowed->second.begin(), allowed->second.end(), [&](const GrantEntry& entry) {
    return applies_to(entry, local, origin.page_address) &&
           (any_matches(entry.webview_patterns, origin.webview_label) ||
            any_matches(entry.window_patterns, origin.window_label));
  });
}

}  // namespace

LocalPages local_pages_for_protocol(std::string_view scheme, std::optional<PageAddress> app_page) {
  PageAddress page_protocol{std::string(scheme), "localhost", std::nullopt};
  return LocalPages{
      page_protocol, app_page ? std::move(*app_page) : page_protocol, {std::string(scheme)}};
}

CallRoute check_page_call(const PageGrant& grant, const ShellFacts& shell, const CallOrigin& origin,
                          std::string_view invoke_key, std::string_view name) {
  const bool local = is_local(shell.local_pages, parse_page_address(origin.page_address));
  // A mismatched invoke key drops the call before the grant is consulted, whatever the name.
  if (invoke_key != shell.invoke_key)
    return DropCall{};
  const bool resolved = is_resolved(grant, origin, local, name);
  const bool plain = !name.starts_with(kOperationKeyPrefix);
  // A plain name from a local page passes without a grant unless gate_own_commands is set; a plain
  // name the grant resolves passes from any page.
  if (plain && ((local && !grant.gate_own_commands) || resolved))
    return ToDispatcher{};
  if (!resolved)
    return Refuse{"Command " + std::string(name) + " not allowed by ACL"};

  // Splits at the first separator only: "shell:event/a/b" gives plugin "event" and operation
  // "a/b", and with no separator the operation is empty.
  std::string_view rest = name.substr(kOperationKeyPrefix.size());
  const auto separator = rest.find(kOperationKeySeparator);
  std::string plugin(rest.substr(0, separator));
  std::string operation(separator == std::string_view::npos ? std::string_view()
                                                            : rest.substr(separator + 1));
  if (std::find(shell.plugins.begin(), shell.plugins.end(), plugin) == shell.plugins.end())
    return Refuse{"plugin " + plugin + " not found"};
  return ToPlugin{std::move(plugin), std::move(operation)};
}

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace kg::shell
