// Programs run from a sealed memory file on Linux. The path /proc/<pid>/fd/<n> of this process
// names the open file itself, whose bytes no one can change, so the program that runs is the
// one that was sealed; it stays valid while this process waits, also for an interpreter that
// opens it again to read a script (the child itself keeps no descriptor of it). A plain start hands
// that path to posix_spawn; the elevated start hands it to pkexec, which asks the user and then
// runs the program as root. pkexec ends with 126 when the user refuses and 127 when it cannot ask;
// both count as refused.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/awaited_process.h"
#include "platform/os/linux/spawn.h"
#include "platform/os/os_error.h"

namespace kg::os {
namespace {

constexpr std::uint32_t kHelperRefused = 126;
constexpr std::uint32_t kHelperFailed = 127;

std::string descriptor_path(const SealedMemoryFile& program) {
  return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(program.native_handle());
}

std::uint32_t wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return 1;
  }
  if (WIFSIGNALED(status))
    return 128 + static_cast<std::uint32_t>(WTERMSIG(status));
  return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

}  // namespace

Result<std::uint32_t> run_program_and_wait(const SealedMemoryFile& program,
                                           const std::string& shown_path,
                                           const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{shown_path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Result<pid_t, int> pid = spawn_child(descriptor_path(program), std::move(argv));
  if (!pid)
    return fail(os_error_text(pid.error()));
  return wait_for_exit(*pid);
}

std::optional<std::uint32_t> run_program_elevated_and_wait(
    const SealedMemoryFile& program, const std::vector<std::string>& arguments,
    const ElevationSettings& elevation) {
  std::vector<std::string> argv{elevation.helper, descriptor_path(program)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Result<pid_t, int> pid = spawn_child(elevation.helper, std::move(argv));
  if (!pid)
    return std::nullopt;
  const std::uint32_t code = wait_for_exit(*pid);
  if (code == kHelperRefused || code == kHelperFailed)
    return std::nullopt;
  return code;
}

}  // namespace kg::os
