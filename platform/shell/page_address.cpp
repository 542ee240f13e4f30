/*
 * Splits a page address into scheme, host and port, taking the scheme up to the first "://". The
 * scheme must start with a letter and hold only letters, digits, "+", "-" and "."; it is
 * lower-cased and looked up among the special schemes. The authority ends at the first "/", "?" or
 * "#" (also "\" for a special scheme) and loses any userinfo before it is split into host and
 * port. For special schemes the host is lower-cased and the default port dropped, so the same
 * origin written two ways compares equal.
 */
#include "platform/shell/page_address.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kg::shell {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* special_scheme(std::string_view scheme) {
  for (const auto& special : kSpecialSchemes) {
    if (special.name == scheme)
      return &special;
  }
  return nullptr;
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

}  // namespace

Result<PageAddress> parse_page_address(std::string_view address) {
  const auto separator = address.find("://");
  if (separator == std::string_view::npos || separator == 0)
    return fail("page address `" + std::string(address) + "` has no scheme");
  const std::string_view scheme = address.substr(0, separator);
  if (!std::all_of(scheme.begin(), scheme.end(), is_scheme_char) ||
      !((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z'))) {
    return fail("page address `" + std::string(address) + "` has no scheme");
  }
  PageAddress page;
  page.scheme = lower(scheme);
  const SpecialScheme* special = special_scheme(page.scheme);

  std::string_view authority = address.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of(special ? "/?#\\" : "/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  // A colon separates the port only when it comes after any "]", so "[::1]:8080" gives port 8080
  // while "[::1]" keeps its colons in the host.
  const auto closing_bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos &&
      (closing_bracket == std::string_view::npos || colon > closing_bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty())
    return fail("page address `" + std::string(address) + "` has no host");
  page.host = special ? lower(host) : std::string(host);

  if (!port.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars takes no sign, so "+80" and "-1" fail like "80x"; "70000" fails the bound.
    if (error != std::errc() || end != port.data() + port.size() || value > 65535)
      return fail("page address `" + std::string(address) + "` has an invalid port");
    page.port = static_cast<std::uint16_t>(value);
  }
  if (special && page.port == special->default_port)
    page.port.reset();
  return page;
}

}  // namespace kg::shell
