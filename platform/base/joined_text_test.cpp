/*
 * Checks, mostly with static_assert at compile time, that joined_text joins its parts in order,
 * that empty parts add nothing and that a join of one empty part is empty.
 */
#include "platform/base/joined_text.h"

#include <gtest/gtest.h>

namespace kg {
namespace {

constexpr std::string_view kScheme = "https://";
constexpr std::string_view kHost = "example.org";
constexpr std::string_view kEmpty = "";
constexpr std::string_view kPath = "/a b/\xc3\xa9";

TEST(JoinedText, JoinsItsPartsInOrderAtCompileTime) {
  static_assert(joined_text<kScheme, kHost, kPath> == "https://example.org/a b/\xc3\xa9");
  static_assert(joined_text<kEmpty, kHost, kEmpty> == "example.org");
  static_assert(joined_text<kEmpty>.empty());
  EXPECT_EQ((joined_text<kScheme, kHost>), "https://example.org");
}

}  // namespace
}  // namespace kg
