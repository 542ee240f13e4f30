// Child processes on Linux: posix_spawn with an argument vector; the working folder is set with
// posix_spawn_file_actions_addchdir_np. Exec failures come back from posix_spawn itself.
// The child keeps only the standard descriptors (0, 1, 2), as a Windows child gets only the
// standard handles. A thread of our own reaps each child, so none is left as a zombie.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/os/os_error.h"
#include "platform/os/process.h"

extern char** environ;

namespace kg::os {
namespace {

bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && is_executable_file(self.parent_path() / name)) {
    return (self.parent_path() / name).string();
  }
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t end = std::min(folders.find(':'), folders.size());
    const std::string_view folder = folders.substr(0, end);
    if (!folder.empty() && is_executable_file(std::filesystem::path(folder) / name)) {
      return (std::filesystem::path(folder) / name).string();
    }
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return std::nullopt;
}

Status start_detached(const ProcessStart& start) {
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
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> arguments = start.arguments;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (start.working_dir) {
    posix_spawn_file_actions_addchdir_np(&actions, start.working_dir->c_str());
  }
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return fail(os_error_text(error));
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return {};
}

}  // namespace kg::os
