/*
 * Checks the Z85 encoder against fixed vectors, and that generated keys have the expected length,
 * alphabet and freshness.
 */
#include "platform/shell/bridge/invoke_key.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

TEST(InvokeKey, Z85MatchesTheReferenceVector) {
  const std::vector<std::uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
  // Four 0xff bytes are the largest value one group can hold.
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>(4, 0xff)), "%nSc0");
}

TEST(InvokeKey, EachKeyIsTwentyZ85CharactersAndFresh) {
  const auto first = new_invoke_key();
  const auto second = new_invoke_key();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 20u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV"
                                     "WXYZ.-:+=^!/*?&<>()[]{}@%$#"),
            std::string::npos);
  // Two keys from separate draws are expected to differ.
  EXPECT_NE(*first, *second);
}

}  // namespace
}  // namespace kg::shell
