/*
 * Table tests for parse_semantic_version: each accepted text must parse to exactly the listed
 * fields, and each refused text must fail, two of them with their full error message.
 */
#include "platform/shell/policy/semantic_version.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

TEST(SemanticVersion, ReadsNumbersPreReleaseAndBuild) {
  struct Case {
    const char* text;
    SemanticVersion version;
  };
  // The last case is the largest 64-bit value, 2^64 - 1, and build identifiers such as 007 may
  // keep a leading zero, unlike numeric pre-release identifiers.
  const Case cases[] = {
      {"1.0.0", {1, 0, 0, {}, {}}},
      {"0.10.2-alpha.1+build.007", {0, 10, 2, {"alpha", "1"}, {"build", "007"}}},
      {"1.2.3-x-y", {1, 2, 3, {"x-y"}, {}}},
      {"1.2.3+b-1", {1, 2, 3, {}, {"b-1"}}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, {}, {}}},
  };
  for (const auto& c : cases) {
    auto version = parse_semantic_version(c.text);
    ASSERT_TRUE(version) << c.text << ": " << version.error();
    EXPECT_EQ(*version, c.version) << c.text;
  }
}

TEST(SemanticVersion, RefusesMalformedTexts) {
  // One past the 64-bit maximum must fail rather than wrap around.
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1.0.0-a..b",
        "a.b.c", "1.0.0-\xC3\xA4", "-1.0.0", "1.0.+0", "18446744073709551616.0.0", " 1.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << text;
  }
  EXPECT_EQ(parse_semantic_version("1.0").error(),
            "invalid semantic version `1.0`: expected major.minor.patch");
  EXPECT_EQ(parse_semantic_version("1.0.0-01").error(),
            "invalid semantic version `1.0.0-01`: pre-release has a number with a leading zero");
}

}  // namespace
}  // namespace kg::shell
