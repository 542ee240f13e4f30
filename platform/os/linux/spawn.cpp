#include "platform/os/linux/spawn.h"

#include <spawn.h>

extern char** environ;

namespace kg::os {

Result<pid_t, int> spawn_child(const std::string& program, std::vector<std::string> argv,
                               const std::optional<std::string>& working_dir) {
  std::vector<char*> pointers;
  for (std::string& argument : argv)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0)
    return fail(error);
  int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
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

}  // namespace kg::os
