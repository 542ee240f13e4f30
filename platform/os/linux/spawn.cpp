#include "platform/os/linux/spawn.h"

#include <spawn.h>

#include <cerrno>

#include "platform/os/linux/system_path.h"

extern char** environ;

namespace kg::os {
namespace {

constexpr int kChildProgramDescriptor = 3;
constexpr const char* kChildProgramPath = "/proc/self/fd/3";

Result<pid_t, int> spawn(const std::string& program, std::vector<std::string> argv,
                         const std::optional<std::string>& working_dir,
                         std::optional<int> program_descriptor) {
  const bool fits = fits_system_call(program) && fits_system_call(working_dir.value_or("")) &&
                    all_fit_system_call(argv);
  if (!fits)
    return fail(EINVAL);
  std::vector<char*> pointers;
  for (std::string& argument : argv)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0)
    return fail(error);
  int error = 0;
  int first_closed = kChildProgramDescriptor;
  if (program_descriptor) {
    // A descriptor duplicated onto its own number loses its close-on-exec flag as well.
    error =
        posix_spawn_file_actions_adddup2(&actions, *program_descriptor, kChildProgramDescriptor);
    first_closed = kChildProgramDescriptor + 1;
  }
  if (error == 0)
    error = posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);
  if (error == 0 && working_dir)
    error = posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str());
  pid_t pid = 0;
  if (error == 0)
    error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return fail(error);
  return pid;
}

}  // namespace

Result<pid_t, int> spawn_child(const std::string& program, std::vector<std::string> argv,
                               const std::optional<std::string>& working_dir) {
  return spawn(program, std::move(argv), working_dir, std::nullopt);
}

Result<pid_t, int> spawn_child_from(int descriptor, std::vector<std::string> argv) {
  return spawn(kChildProgramPath, std::move(argv), std::nullopt, descriptor);
}

}  // namespace kg::os
