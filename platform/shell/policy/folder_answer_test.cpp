/*
 * Runs folder_from_answer over a table of answers, checking each outcome and that an accepted
 * answer comes back unchanged.
 */
#include "platform/shell/policy/folder_answer.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

TEST(FolderAnswer, TakesOnlyAnAbsoluteUtf8PathWithinTheBound) {
  using namespace std::string_literals;
  struct Case {
    std::string answer;
    bool folder;
  };
  // The two long cases sit on each side of the bound, kFolderAnswerLimit bytes and one more; the
  // "s suffix keeps the bytes after the embedded NUL, which a plain literal would cut off.
  const Case cases[] = {
      {"/home/ana/Games", true},
      {"/", true},
      {"/m\xC3\xBCsic/f\xC3\xA4lle", true},
      {"/" + std::string(kFolderAnswerLimit - 1, 'a'), true},
      {"/" + std::string(kFolderAnswerLimit, 'a'), false},
      {"", false},
      {"Games", false},
      {"file:///home/ana", false},
      {"/home/ana\0/etc"s, false},
      {"/caf\xE9", false},
      {"/\xED\xA0\x80", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.answer);
    const std::optional<std::string> folder = folder_from_answer(test.answer);
    EXPECT_EQ(folder.has_value(), test.folder);
    if (folder) {
      EXPECT_EQ(*folder, test.answer);
    }
  }
}

}  // namespace
}  // namespace kg::shell
