/*
 * Gives a test the two ways to make a staged file hold another program. The first overwrites the
 * existing file, so it stays the same file. The second writes a sibling file and renames it onto
 * the name, so the name then points to a new file.
 */
#include "tests/support/staged_file_changes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace kg::testing {
namespace {

namespace fs = std::filesystem;

bool write_file(const fs::path& file, int flags, const std::string& content) {
  // Mode 0700 only takes effect when O_CREAT is passed, so a created file is executable by its
  // owner.
  const int fd = ::open(file.c_str(), flags | O_WRONLY | O_CLOEXEC, 0700);
  if (fd < 0)
    return false;
  const bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // The close result is checked along with the write, so a failed close also reports false.
  return ::close(fd) == 0 && written;
}

}  // namespace

std::vector<StagedFileChange> staged_file_changes() {
  return {
      {"rewritten in place",
       [](const fs::path& staged, const std::string& program) {
         return write_file(staged, O_TRUNC, program);
       }},
      {"replaced at its name",
       [](const fs::path& staged, const std::string& program) {
         fs::path swapped = staged;
         swapped += ".swapped";
         // O_EXCL makes this fail when a ".swapped" file already exists instead of reusing it.
         return write_file(swapped, O_CREAT | O_EXCL, program) &&
                std::rename(swapped.c_str(), staged.c_str()) == 0;
       }},
  };
}

}  // namespace kg::testing
