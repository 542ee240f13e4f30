// What the conformance data does not show: an absent host apart from an empty one, the port as
// a number, ill-formed UTF-8, and parsing against a base given as a parsed address.
#include "platform/url/url.h"

#include <gtest/gtest.h>

namespace kg::url {
namespace {

TEST(Url, HostAndPortAsValues) {
  struct Case {
    std::string input;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
  };
  const std::vector<Case> cases = {
      {"https://Example.COM:443/", "example.com", std::nullopt},
      {"https://example.com:0443/", "example.com", std::nullopt},
      {"https://example.com:8443/", "example.com", 8443},
      {"http://example.com:443/", "example.com", 443},
      {"ftp://example.com:21/", "example.com", std::nullopt},
      {"sc://example.com:443/", "example.com", 443},
      {"https://0x7f.1/", "127.0.0.1", std::nullopt},
      {"https://[0:0::1]:65535/", "[::1]", 65535},
      {"file:///etc/hosts", "", std::nullopt},
      {"file://localhost/etc/hosts", "", std::nullopt},
      {"sc://", "", std::nullopt},
      {"sc:/path", std::nullopt, std::nullopt},
      {"mailto:someone@example.com", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->host(), c.host) << c.input;
    EXPECT_EQ(url->port(), c.port) << c.input;
  }
}

TEST(Url, IllFormedUtf8CountsAsReplacementCharacters) {
  const auto url = parse("https://example.com/a\xFF\xC3?\xE2\x82#\x80");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://example.com/a%EF%BF%BD%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
  EXPECT_FALSE(parse("https://exa\xFFmple.com/"));
}

TEST(Url, RelativeToABase) {
  const auto base = parse("https://user:pw@example.com:8443/dir/page?q#f");
  ASSERT_TRUE(base);
  struct Case {
    std::string input;
    std::string href;
  };
  const std::vector<Case> cases = {
      {"other", "https://user:pw@example.com:8443/dir/other"},
      {"../up?x", "https://user:pw@example.com:8443/up?x"},
      {"?y", "https://user:pw@example.com:8443/dir/page?y"},
      {"#g", "https://user:pw@example.com:8443/dir/page?q#g"},
      {"", "https://user:pw@example.com:8443/dir/page?q"},
      {"//host/p", "https://host/p"},
      {"http:x", "http://x/"},
  };
  for (const Case& c : cases) {
    const auto url = parse(c.input, &*base);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
  EXPECT_FALSE(parse("other"));
  const auto opaque = parse("mailto:someone@example.com?subject=hi");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(parse("other", &*opaque));
  const auto fragment = parse("#top", &*opaque);
  ASSERT_TRUE(fragment);
  EXPECT_EQ(fragment->href(), "mailto:someone@example.com?subject=hi#top");
}

TEST(Url, EmptyQueryAndFragmentReadAsEmpty) {
  const auto url = parse("https://example.com/p?#");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://example.com/p?#");
  EXPECT_EQ(url->pathname(), "/p");
  EXPECT_EQ(url->search(), "");
  EXPECT_EQ(url->hash(), "");
}

}  // namespace
}  // namespace kg::url
