/*
 * Starts a child through the caller's spawn after a reaper thread exists, then hands that thread
 * the child's process id through a shared future, so the thread waits for the child.
 */
#include "platform/os/linux/reaped_child.h"

#include <sys/wait.h>

#include <future>

#include "platform/os/os_error.h"
#include "platform/os/thread.h"

namespace kg::os {
namespace {

// The reaper only waits for its child.
constexpr std::size_t kReaperStack = 64 * 1024;

}  // namespace

Status start_reaped(const std::function<Result<pid_t, int>()>& spawn) {
  std::promise<pid_t> child;
  Status reaper =
      start_detached_thread("child-reaper", kReaperStack, [started = child.get_future().share()] {
        if (const pid_t pid = started.get(); pid > 0)
          ::waitpid(pid, nullptr, 0);
      });
  if (!reaper)
    return reaper;
  Result<pid_t, int> pid = spawn();
  // Set even when the start failed, so the reaper's wait always ends; it waits only for a positive
  // id.
  child.set_value(pid ? *pid : 0);
  if (!pid)
    return fail(os_error_text(pid.error()));
  return {};
}

}  // namespace kg::os
