#include "platform/base/unicode_case.h"

#include <gtest/gtest.h>

namespace kg {
namespace {

TEST(UnicodeCase, FullMappingsIndependentOfLocale) {
  EXPECT_EQ(to_lower("C:/Games/LEAGUE OF LEGENDS (PBE)"), "c:/games/league of legends (pbe)");
  EXPECT_EQ(to_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
  EXPECT_EQ(to_lower("\xE2\x84\xAA"), "k");                       // Kelvin sign
  EXPECT_EQ(to_upper("d:"), "D:");
  EXPECT_EQ(to_upper("\xC3\x9F"), "SS");  // ß
  EXPECT_EQ(to_upper("i"), "I");          // no Turkish dotted capital
}

}  // namespace
}  // namespace kg
