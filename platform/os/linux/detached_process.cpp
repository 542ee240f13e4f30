// Detached children on Linux, started by spawn_child and reaped as reaped_child.h does it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/os/detached_process.h"
#include "platform/os/linux/ownership.h"
#include "platform/os/linux/reaped_child.h"
#include "platform/os/linux/spawn.h"
#include "platform/os/linux/system_path.h"
#include "platform/os/os_error.h"

namespace kg::os {
namespace {

bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Whether no one but root and this process's user can change what `info` describes: its owner is
// one of the two and neither its group nor others may write it. A folder with the sticky bit is
// a shared one (as /tmp is) and counts as open to others whatever its other bits say.
bool written_only_by_root_or_user(const struct stat& info) {
  return !of_another_user(info) && (info.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) == 0;
}

// The executable file `name` in the folder of this program's executable, where that folder and
// the file can be written by no one but root and this process's user: there another user cannot
// have put it, as anyone can in a shared folder such as /tmp that the program was started from.
// A link in the folder counts by the rights of the file it leads to.
std::optional<std::string> beside_this_one(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return std::nullopt;
  const std::filesystem::path file = self.parent_path() / name;
  struct stat folder_info {};
  struct stat file_info {};
  if (::lstat(self.parent_path().c_str(), &folder_info) != 0 || !S_ISDIR(folder_info.st_mode) ||
      !written_only_by_root_or_user(folder_info))
    return std::nullopt;
  if (::stat(file.c_str(), &file_info) != 0 || !S_ISREG(file_info.st_mode) ||
      !written_only_by_root_or_user(file_info) || ::access(file.c_str(), X_OK) != 0)
    return std::nullopt;
  return file.string();
}

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
  if (!fits_system_call(name))
    return std::nullopt;
  if (std::optional<std::string> beside = beside_this_one(name))
    return beside;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t end = std::min(folders.find(':'), folders.size());
    const std::string_view folder = folders.substr(0, end);
    // An empty or relative entry names the working folder, which may be anyone's (a shared
    // folder the program was started from): only absolute entries are searched.
    if (folder.starts_with('/') && is_executable_file(std::filesystem::path(folder) / name)) {
      return (std::filesystem::path(folder) / name).string();
    }
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return std::nullopt;
}

Status start_detached(const ProcessStart& start) {
  const bool fits = fits_system_call(start.program) &&
                    fits_system_call(start.working_dir.value_or("")) &&
                    all_fit_system_call(start.arguments);
  if (!fits)
    return invalid_argument();
  std::string program = start.program;
  if (program.find('/') == std::string::npos) {
    std::optional<std::string> found = find_program(program);
    if (!found)
      return fail(std::string(kProgramNotFound));
    program = *found;
  }
  // The child changes to its working folder before the program is looked up, so a relative
  // path is made absolute here, against this process's folder.
  std::error_code error_code;
  program = std::filesystem::absolute(program, error_code).string();
  if (error_code)
    return fail(os_error_text(error_code.value()));
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
  return start_reaped([&] { return spawn_child(program, std::move(argv), start.working_dir); });
}

}  // namespace kg::os
