// The parts of a page's address that decide where a page call comes from: scheme, host and port.
// A small reading of "scheme://[userinfo@]host[:port][/path][?query][#fragment]": scheme and
// (for the special web schemes) host are lower-cased, and a special scheme's default port reads
// as no port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::shell {

struct PageAddress {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;

  bool operator==(const PageAddress&) const = default;
};

// Fails for a text without "scheme://", with an empty host or with a port that is not a number
// up to 65535.
Result<PageAddress> parse_page_address(std::string_view address);

}  // namespace kg::shell
