/*
 * Checks which scheme, host and port parse_page_address keeps for assorted addresses, and that
 * addresses without a scheme or host, or with a bad port, are refused.
 */
#include "platform/shell/policy/page_address.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

TEST(PageAddress, ReadsSchemeHostAndPort) {
  struct Case {
    const char* address;
    PageAddress page;
  };
  // Schemes are lower-cased, and so are http and https hosts but not the custom scheme's host; a
  // default port is dropped only for its own scheme, so 80 stays for https; user info, path, query
  // and fragment are discarded.
  const Case cases[] = {
      {"kgsetup://localhost/setup.html", {"kgsetup", "localhost", std::nullopt}},
      {"KGSETUP://localhost", {"kgsetup", "localhost", std::nullopt}},
      {"kgsetup://LocalHost/", {"kgsetup", "LocalHost", std::nullopt}},
      {"http://LocalHost:1420/", {"http", "localhost", 1420}},
      {"http://localhost:80/x", {"http", "localhost", std::nullopt}},
      {"https://localhost:80/", {"https", "localhost", 80}},
      {"https://user:pw@kesselgrint.app:8443/a?b#c", {"https", "kesselgrint.app", 8443}},
      {"http://[::1]:1420/", {"http", "[::1]", 1420}},
      {"http://[::1]/", {"http", "[::1]", std::nullopt}},
      {"http://kgsetup.localhost?x", {"http", "kgsetup.localhost", std::nullopt}},
  };
  for (const auto& c : cases) {
    auto page = parse_page_address(c.address);
    ASSERT_TRUE(page) << c.address << ": " << page.error();
    EXPECT_EQ(*page, c.page) << c.address;
  }
}

TEST(PageAddress, RefusesAddressesWithoutSchemeOrHost) {
  for (const char* address : {"", "about:blank", "://localhost", "1http://h/", "http://",
                              "http://h:99999/", "http://h:x/", "http://h:+1/"}) {
    EXPECT_FALSE(parse_page_address(address)) << address;
  }
}

}  // namespace
}  // namespace kg::shell
