/*
 * Accepts the answer as a folder only when it is at most kFolderAnswerLimit bytes, starts with
 * "/", holds no NUL and is valid UTF-8, and returns it unchanged.
 */
#include "platform/shell/policy/folder_answer.h"

#include "platform/base/utf.h"

namespace kg::shell {

std::optional<std::string> folder_from_answer(std::string_view answer) {
  const bool is_folder = answer.size() <= kFolderAnswerLimit && answer.starts_with('/') &&
                         answer.find('\0') == std::string_view::npos && is_valid_utf8(answer);
  if (!is_folder)
    return std::nullopt;
  return std::string(answer);
}

}  // namespace kg::shell
