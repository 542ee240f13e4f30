/*
 * Parses a page address with the shared URL parser and keeps only its scheme, host and port,
 * refusing text that does not parse or whose host is missing or empty.
 */
#include "platform/shell/policy/page_address.h"

#include "platform/url/url.h"

namespace kg::shell {

Result<PageAddress> parse_page_address(std::string_view address) {
  auto url = url::parse(address);
  if (!url)
    return fail("page address `" + std::string(address) + "` is no valid address");
  const std::optional<std::string_view> host = url->host();
  if (!host || host->empty())
    return fail("page address `" + std::string(address) + "` has no host");
  return PageAddress{std::string(url->scheme()), std::string(*host), url->port()};
}

}  // namespace kg::shell
