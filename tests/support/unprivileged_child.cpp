/*
 * Forks children that switch to another user and run a callback, whose return value becomes the
 * exit status. A child is started first and then waited for, which turns its status into one int.
 */
#include "tests/support/unprivileged_child.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kg::testing {
namespace {

bool become(uid_t user) {
  // Supplementary groups and the group ids are dropped before the user id, because after setresuid
  // the process no longer may change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
         ::setresuid(user, user, user) == 0;
}

}  // namespace

pid_t start_child_as(uid_t user, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(become(user) ? body() : 125);
  return pid;
}

pid_t start_unprivileged_child(const std::function<int()>& body) {
  if (::geteuid() == 0)
    return start_child_as(kUnprivilegedUser, body);
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(body());
  return pid;
}

int wait_for_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return -1;
  }
  // For example, a child ended by SIGKILL (9) gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int run_in_unprivileged_child(const std::function<int()>& body) {
  return wait_for_child(start_unprivileged_child(body));
}

void give_to_unprivileged_user(const std::filesystem::path& folder) {
  if (::geteuid() != 0)
    return;
  (void)::lchown(folder.c_str(), kUnprivilegedUser, kUnprivilegedUser);
  // Errors from lchown are ignored, so entries that cannot change owner stay as they are.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    (void)::lchown(entry.path().c_str(), kUnprivilegedUser, kUnprivilegedUser);
}

}  // namespace kg::testing
