/*
 * Tests what decode_base64 accepts: the RFC 4648 vectors, libsodium's own encoding of every length
 * from 0 to 300 bytes, and a set of non-canonical forms that must be refused.
 */
#include "platform/minisign/base64.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace kg::minisign {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// The decoder's error texts and their order are tested through decode_base64_text, which the
// program uses; here, what it accepts.

TEST(Base64, DecodesTheRfc4648Vectors) {
  const std::vector<std::pair<std::string_view, std::string_view>> vectors = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
  };
  for (const auto& [encoded, decoded] : vectors) {
    const auto result = decode_base64(encoded);
    ASSERT_TRUE(result.ok()) << encoded << ": " << result.error();
    EXPECT_EQ(*result, bytes_of(decoded)) << encoded;
  }
}

TEST(Base64, DecodesWhatLibsodiumEncodesForEveryByteAndLength) {
  std::vector<std::uint8_t> data(300);
  for (std::size_t i = 0; i < data.size(); ++i) {
    // The product wraps at 256, giving varied byte values.
    data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  // Running every length covers each remainder mod 3, and so each amount of padding.
  for (std::size_t length = 0; length <= data.size(); ++length) {
    std::string text(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data.data(), length,
                      sodium_base64_VARIANT_ORIGINAL);
    // sodium_base64_ENCODED_LEN counts a terminating NUL, which is removed so that the text holds
    // only Base64.
    text.pop_back();
    const auto result = decode_base64(text);
    ASSERT_TRUE(result.ok()) << text << ": " << result.error();
    EXPECT_EQ(*result, std::vector<std::uint8_t>(data.begin(), data.begin() + length)) << text;
  }
}

TEST(Base64, RejectsTheNonCanonicalFormsOfValidData) {
  // Each fails differently: "Zg" and "Zm8" lack pads, "Zh==" and "Zm9=" set spare bits, the line
  // feed and the leading space are outside the alphabet, and "Zg==Zg==" has pads in a group that
  // is not the last.
  for (std::string_view text :
       {"Zg", "Zg=", "Zh==", "Zm9=", "Zm8", "Zm9v\n", " Zm9v", "Zg==Zg=="}) {
    EXPECT_FALSE(decode_base64(text).ok()) << text;
  }
}

}  // namespace
}  // namespace kg::minisign
