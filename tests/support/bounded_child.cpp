/*
 * Forks children bounded in time by alarm() and in memory by RLIMIT_AS, turns their exit codes
 * into text, and measures peak resident growth from /proc/self/status. run_in_capped_child sets
 * the cap before it calls within_time_limit, so the alarm starts only once the cap is in place.
 */
#include "tests/support/bounded_child.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <utility>

#include "tests/support/unprivileged_child.h"

namespace kg::testing {
namespace {

// A figure of this process's from /proc/self/status, in KiB ("VmHWM", "VmSize"); -1 when absent.
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The colon is matched as well, so "VmSize" cannot match a longer field name; stol skips the
    // blanks before the number and stops at " kB".
    if (line.starts_with(field + ":"))
      return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

}  // namespace

std::function<int()> within_time_limit(std::function<int()> body) {
  return [body = std::move(body)]() noexcept {
    ::alarm(kHangLimitSeconds);
    return body();
  };
}

int run_in_capped_child(const std::function<int()>& body, std::size_t room) {
  const pid_t child = ::fork();
  if (child == 0) {
    const long held_kib = status_kib("VmSize");
    if (held_kib < 0)
      ::_exit(125);
    // VmSize is in KiB, so shifting by 10 gives bytes: 20000 KiB with 1048576 bytes of room caps
    // the child at 20480000 + 1048576 = 21528576 bytes.
    const rlim_t cap = (static_cast<rlim_t>(held_kib) << 10) + room;
    const rlimit limit{cap, cap};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
      ::_exit(125);
    ::_exit(within_time_limit(body)());
  }
  return child < 0 ? -1 : wait_for_child(child);
}

std::string child_end_text(int code) {
  if (code == 128 + SIGALRM)
    return "still running after " + std::to_string(kHangLimitSeconds) + " s, so ended";
  // For example, 137 gives "ended by signal 9"; 142 (SIGALRM) was already taken by the case above.
  if (code > 128)
    return "ended by signal " + std::to_string(code - 128);
  return "exit code " + std::to_string(code);
}

long peak_memory_growth_kib(const std::function<void()>& work) {
  // Writing 5 resets the peak to what is resident now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmHWM");
  work();
  const long after = status_kib("VmHWM");
  // Returns -1 when either reading is missing, for example when there is no VmHWM line.
  return before < 0 || after < 0 ? -1 : after - before;
}

}  // namespace kg::testing
