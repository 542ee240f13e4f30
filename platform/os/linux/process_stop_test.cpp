#include "platform/os/process_stop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace kg::os {
namespace {

namespace fs = std::filesystem;

// A copy of sleep under `name`, running.
pid_t start_sleeper(const fs::path& name) {
  fs::copy_file("/bin/sleep", name);
  std::string path = name.string();
  std::string seconds = "60";
  char* argv[] = {path.data(), seconds.data(), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
  return pid;
}

bool was_killed(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool still_runs(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// The name is as long as "kesselgrint.exe", all that the kernel keeps of a process's name, so a
// longer name that begins with it is told apart only by the program file's whole name.
TEST(KillProcessesNamed, EndsTheProgramsOfThatWholeFileNameOnly) {
  constexpr std::string_view kName = "kg-stop-15bytes";
  static_assert(kName.size() == 15);
  testing::TempDir dir;
  const pid_t target = start_sleeper(dir.path() / kName);
  const pid_t replaced = start_sleeper(fs::path(dir.mkdir("replaced")) / kName);
  fs::remove(dir.path() / "replaced" / kName);  // its program file is gone; it still runs
  const pid_t longer = start_sleeper(dir.path() / (std::string(kName) + "-helper"));
  const pid_t other = start_sleeper(dir.path() / "kg-stop-other");

  kill_processes_named(kName);
  EXPECT_TRUE(was_killed(target));
  EXPECT_TRUE(was_killed(replaced));
  EXPECT_TRUE(still_runs(longer));
  EXPECT_TRUE(still_runs(other));
  for (const pid_t bystander : {longer, other}) {
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
  }
}

}  // namespace
}  // namespace kg::os
