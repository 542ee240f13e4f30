/*
 * Runs several child processes as another user, each making and removing one directory name in a
 * tight loop until a two-minute deadline or until its parent ends. The destructor kills every
 * child before reaping any of them. running() checks each child with WNOWAIT, so checking does not
 * reap it and the destructor can still wait for it.
 */
#include "tests/support/name_racer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/unprivileged_child.h"

namespace kg::testing {
namespace {

constexpr std::chrono::minutes kLongest(2);
constexpr int kRoundsBetweenClockReads = 1000;

int race(const std::string& name) {
  // Asks the kernel to kill this child when its parent ends, so a crashed test leaves no racer
  // behind.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
    return 1;
  const auto end = std::chrono::steady_clock::now() + kLongest;
  while (std::chrono::steady_clock::now() < end) {
    // Reading the clock only once every 1000 rounds keeps the loop spending its time on mkdir and
    // rmdir.
    for (int round = 0; round < kRoundsBetweenClockReads; ++round) {
      (void)::mkdir(name.c_str(), 0700);
      (void)::rmdir(name.c_str());
    }
  }
  return 0;
}

}  // namespace

NameRacer::NameRacer(const std::filesystem::path& name, uid_t user, int processes) {
  const std::string path = name.string();
  for (int i = 0; i < processes; ++i)
    pids_.push_back(start_child_as(user, [&path] { return race(path); }));
}

NameRacer::~NameRacer() {
  for (const pid_t pid : pids_) {
    if (pid > 0)
      ::kill(pid, SIGKILL);
  }
  for (const pid_t pid : pids_) {
    if (pid > 0)
      (void)wait_for_child(pid);
  }
}

bool NameRacer::running() const {
  for (const pid_t pid : pids_) {
    siginfo_t ended{};
    // With WNOHANG, si_pid stays 0 while the child still runs; a nonzero si_pid means it has
    // ended. A child that never started (pid <= 0) counts as not running.
    if (pid <= 0 ||
        ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0)
      return false;
  }
  return true;
}

void remove_entries_of(uid_t user, const std::filesystem::path& folder) {
  std::error_code error;
  // Given an error code, the iterator does not throw when the folder is missing; it yields no
  // entries.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    struct stat info {};
    // lstat judges a symbolic link by its own owner, not its target's. An entry that is already
    // gone fails lstat and is skipped, and remove_all reports its errors through error instead of
    // throwing.
    if (::lstat(entry.path().c_str(), &info) == 0 && info.st_uid == user)
      std::filesystem::remove_all(entry.path(), error);
  }
}

}  // namespace kg::testing
