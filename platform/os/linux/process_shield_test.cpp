#include "platform/os/process_shield.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/unprivileged_child.h"

namespace kg::os {
namespace {

using testing::run_in_unprivileged_child;
using testing::start_unprivileged_child;
using testing::wait_for_child;

// What another process could do to `pid`, one bit each.
enum Reach : int { kListsFiles = 1, kOpensFile = 2, kReadsMemoryMap = 4, kAttaches = 8 };

int reach_into(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  int reach = 0;
  if (DIR* files = ::opendir((proc + "/fd").c_str()); files != nullptr) {
    reach |= kListsFiles;
    ::closedir(files);
  }
  if (const int file = ::open((proc + "/fd/0").c_str(), O_RDONLY); file >= 0) {
    reach |= kOpensFile;
    ::close(file);
  }
  if (const int maps = ::open((proc + "/maps").c_str(), O_RDONLY); maps >= 0) {
    char byte = 0;
    if (::read(maps, &byte, 1) == 1)
      reach |= kReadsMemoryMap;
    ::close(maps);
  }
  if (::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) == 0) {
    reach |= kAttaches;
    ::waitpid(pid, nullptr, 0);
    ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  }
  return reach;
}

// A second process of the same unprivileged user tries to reach into the first while it runs.
int reach_of_a_neighbour(bool shielded) {
  int ready[2];
  int finish[2];
  if (::pipe(ready) != 0 || ::pipe(finish) != 0)
    return -1;
  const pid_t target = start_unprivileged_child([&] {
    // A change of user leaves a process undumpable; a program the user starts is not.
    if (!shielded && ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0)
      return 1;
    if (shielded && !shield_process())
      return 1;
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1)
      return 1;
    return ::read(finish[0], &byte, 1) == 1 ? 0 : 1;
  });
  char byte = 0;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  const int reach = started ? run_in_unprivileged_child([&] { return reach_into(target); }) : -1;
  (void)!::write(finish[1], &byte, 1);
  EXPECT_EQ(wait_for_child(target), 0);
  for (const int fd : {ready[0], ready[1], finish[0], finish[1]})
    ::close(fd);
  return reach;
}

TEST(ProcessShield, AnotherProcessOfTheUserCannotReachIntoAShieldedProcess) {
  // Without the shield a process of the same user reaches everything; the test sees that.
  EXPECT_EQ(reach_of_a_neighbour(false), kListsFiles | kOpensFile | kReadsMemoryMap | kAttaches);
  EXPECT_EQ(reach_of_a_neighbour(true), 0);
}

}  // namespace
}  // namespace kg::os
