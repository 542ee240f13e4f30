// The parts of a page's address that decide where a page call comes from: scheme, host and port,
// as the URL parser normalizes them (a special scheme's default port reads as no port).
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

// Fails for a text that is no valid absolute address or has no host.
Result<PageAddress> parse_page_address(std::string_view address);

}  // namespace kg::shell
