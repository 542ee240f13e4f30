#include "platform/base/utf.h"

#include <gtest/gtest.h>

#include <vector>

namespace kg {
namespace {

TEST(Utf8, ValidityAndLossyRepair) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  const std::vector<Case> cases = {
      {"plain", true, "plain"},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                              // truncated: one subpart
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Long ASCII runs around the sequences, ending on and off an eight-byte boundary.
      {"https://example.com/\xC3\xA9t\xC3\xA9/page", true,
       "https://example.com/\xC3\xA9t\xC3\xA9/page"},
      {"abcdefghijklmno\xFFpqrstuvwxyz\xE2\x82", false,
       "abcdefghijklmno\xEF\xBF\xBDpqrstuvwxyz\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
  }
}

TEST(Utf8, FirstErrorHasItsIndexAndLengthOrIsIncomplete) {
  struct Case {
    std::string bytes;
    std::optional<Utf8Error> error;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"ok \xC3\xA9 \xF0\x9F\x98\x80", std::nullopt},
      {"ab\x80", Utf8Error{2, 1}},                 // a continuation byte without a lead
      {"\xC0\xAF", Utf8Error{0, 1}},               // a lead that is never valid
      {"x\xFF", Utf8Error{1, 1}},                  // at the end, still a bad sequence
      {"\xE2\x28\xA1", Utf8Error{0, 1}},           // bad second byte
      {"\xE2\x82\x28", Utf8Error{0, 2}},           // bad third byte
      {"\xF0\x9F\x98\x28", Utf8Error{0, 3}},       // bad fourth byte
      {"\xED\xA0\x80", Utf8Error{0, 1}},           // surrogate
      {"ab\xE2\x82", Utf8Error{2, std::nullopt}},  // ends inside a sequence
      {"\xF0\x9F\x98", Utf8Error{0, std::nullopt}},
      {"\xE2\x82\xAC\xC3", Utf8Error{3, std::nullopt}},
      {"abcdefgh\x80", Utf8Error{8, 1}},
      {"abcdefghijklmnop\xC3\xA9qrstuvw\xE2\x28\xA1", Utf8Error{25, 1}},
      {"\xC3\xA9"
       "abcdefghijklmnopqrstu\xF0\x9F\x98",
       Utf8Error{23, std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_utf8_error(c.bytes), c.error) << testing::PrintToString(c.bytes);
  }
}

std::string decode(std::vector<std::uint8_t> bytes) {
  return utf16le_to_utf8(bytes);
}

TEST(Utf16, DecodesLittleEndianWithReplacements) {
  EXPECT_EQ(decode({'D', 0, ':', 0, '\\', 0}), "D:\\");
  EXPECT_EQ(decode({0xE9, 0x00}), "\xC3\xA9");
  EXPECT_EQ(decode({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(decode({0x3D, 0xD8, 'a', 0}),
            "\xEF\xBF\xBD"
            "a");                                   // unpaired high surrogate
  EXPECT_EQ(decode({0x00, 0xDE}), "\xEF\xBF\xBD");  // lone low surrogate
  EXPECT_EQ(decode({'a', 0, 'b'}), "a");            // odd last byte ignored
}

TEST(Utf16, EncodeRoundTrips) {
  const std::string text = "C:\\Users\\J\xC3\xB6rg\\\xF0\x9F\x98\x80";
  const std::string encoded = utf8_to_utf16le(text);
  EXPECT_EQ(utf16le_to_utf8(
                std::span(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size())),
            text);
}

}  // namespace
}  // namespace kg
