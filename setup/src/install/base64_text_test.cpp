#include "setup/src/install/base64_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kg::setup {
namespace {

TEST(DecodeBase64Text, DecodesTextInItsCanonicalForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"w6l0w6k=", "\xC3\xA9t\xC3\xA9"},
      {"b2vwn5iA", "ok\xF0\x9F\x98\x80"},
      {"AA==", std::string(1, '\0')},
  };
  for (const auto& [text, decoded] : cases) {
    const auto result = decode_base64_text(text);
    ASSERT_TRUE(result.ok()) << text << ": " << result.error();
    EXPECT_EQ(*result, decoded) << text;
  }
}

TEST(DecodeBase64Text, ReportsTheFirstProblemWithItsText) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      // Characters outside the alphabet, first from the start.
      {"Zm 9v", "Invalid symbol 32, offset 2."},
      {"Zm9v\nYmFy", "Invalid symbol 10, offset 4."},
      {"Zm9vYmF*", "Invalid symbol 42, offset 7."},
      {"Zm9vYm\xC3\xA9", "Invalid symbol 195, offset 6."},
      {"-_9v", "Invalid symbol 45, offset 0."},  // the URL-safe alphabet is not standard Base64
      {"Zm9vYmF*A", "Invalid symbol 42, offset 7."},  // before the length of the last group
      // A single character left over that is outside the alphabet comes before everything.
      {"Zm9v\n", "Invalid symbol 10, offset 4."},
      {"*m9vYmFy\n", "Invalid symbol 10, offset 8."},
      {"Zm9vYmF*\r", "Invalid symbol 13, offset 8."},
      // Pad characters where they may not stand.
      {"Zg==Zm9v", "Invalid symbol 61, offset 2."},  // before the last group
      {"Zm9vYmE==", "Invalid symbol 61, offset 7."},
      {"Zm9v=", "Invalid symbol 61, offset 4."},  // first place of the last group
      {"====", "Invalid symbol 61, offset 0."},
      {"Z===", "Invalid symbol 61, offset 1."},  // second place
      {"Zm=v", "Invalid symbol 61, offset 2."},  // a character after a pad: the pad is reported
      {"Zm=*", "Invalid symbol 61, offset 2."},
      // The last group.
      {"Z", "Invalid input length: 1"},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zg", "Invalid padding"},
      {"Zm8", "Invalid padding"},
      {"Zg=", "Invalid padding"},
      {"Zm9vYg", "Invalid padding"},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
      {"Zm9vZm9=", "Invalid last symbol 57, offset 6."},
      // Bytes that are not UTF-8.
      {"/w==", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"YWLigig=", "invalid utf-8 sequence of 2 bytes from index 2"},
      {"8J+YKA==", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"YWLigg==", "incomplete utf-8 byte sequence from index 2"},
  };
  for (const Case& c : cases) {
    const auto result = decode_base64_text(c.text);
    ASSERT_FALSE(result.ok()) << ::testing::PrintToString(c.text);
    EXPECT_EQ(result.error(), c.error) << ::testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace kg::setup
