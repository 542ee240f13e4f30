// The folder dialog's answer as it comes back from the dialog's own process (outside input): a
// chosen folder is an absolute local path of valid UTF-8 without a NUL; anything else, the
// empty answer of a cancel included, is no folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kg::shell {

// The longest answer taken: a path that system calls still accept (PATH_MAX with its NUL).
inline constexpr std::size_t kFolderAnswerLimit = 4095;

std::optional<std::string> folder_from_answer(std::string_view answer);

}  // namespace kg::shell
