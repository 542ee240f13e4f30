/*
 * Tests GlobPattern::compile and matches against a table of pattern and text pairs, then checks
 * stray bytes and the patterns compile refuses. Each compiled pattern must also give back its
 * source through text().
 */
#include "platform/shell/policy/glob_pattern.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

// One table row: the pattern, the text tried against it, and whether the whole text is expected to
// match.
struct MatchCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(GlobPattern, MatchesWholeTextCaseSensitively) {
  const MatchCase cases[] = {
      {"setup", "setup", true},
      {"setup", "Setup", false},
      {"setup", "setup2", false},
      {"setup", "setu", false},
      {"setup", "", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "any label", true},
      {"set*", "setup", true},
      {"set*", "set", true},
      {"*up", "setup", true},
      {"*up", "setup!", false},
      {"s?tup", "setup", true},
      {"s?tup", "stup", false},
      {"s?tup", "s\xC3\xA9tup", true},  // one character, two bytes
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**x", "x", true},
      {"[st]etup", "setup", true},
      {"[st]etup", "tetup", true},
      {"[st]etup", "xetup", false},
      {"[!s]etup", "setup", false},
      {"[!s]etup", "xetup", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]a]", "]", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\?x", "?x", true},
  };
  // Every pattern in the table must compile; ASSERT stops the test at the first one that does not,
  // printing the pattern and its error text.
  for (const auto& c : cases) {
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " vs " << c.text;
    EXPECT_EQ(pattern->text(), c.pattern);
  }
}

// The trailing byte matches only the identical byte, not a neighbouring byte nor a three-byte
// replacement sequence, while ? still consumes it as one character.
TEST(GlobPattern, StrayBytesMatchOnlyThemselves) {
  auto pattern = GlobPattern::compile("a\xFF");
  ASSERT_TRUE(pattern);
  EXPECT_TRUE(pattern->matches("a\xFF"));
  EXPECT_FALSE(pattern->matches("a\xFE"));
  EXPECT_FALSE(pattern->matches("a\xEF\xBF\xBD"));  // U+FFFD
  auto any = GlobPattern::compile("a?");
  ASSERT_TRUE(any);
  EXPECT_TRUE(any->matches("a\xFF"));
}

TEST(GlobPattern, RefusesUnfinishedPatterns) {
  // Each of these leaves a set or an escape unfinished; "[]" counts as unclosed because a ] right
  // after [ is taken as a member, as "[]a]" in the table shows.
  for (const char* text : {"[abc", "[!", "[]", "abc\\"}) {
    auto pattern = GlobPattern::compile(text);
    EXPECT_FALSE(pattern) << text;
  }
  EXPECT_EQ(GlobPattern::compile("x[ab").error(),
            "glob pattern `x[ab` has a set without its closing `]`");
  EXPECT_EQ(GlobPattern::compile("x\\").error(), "glob pattern `x\\` ends with a backslash");
}

}  // namespace
}  // namespace kg::shell
