// Work done in a forked child that can neither hang the tests nor fill the machine's memory: the
// child is ended by SIGALRM after a time limit, a guard against a hang far above what the work
// takes, and its address space can be capped. And the peak resident memory some work takes.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>

namespace kg::testing {

inline constexpr unsigned kHangLimitSeconds = 30;

// The exit code (as wait_for_child gives it) of a child that the time limit ended.
inline constexpr int kHungChild = 128 + SIGALRM;

// `body`, made to start the time limit before it runs: for start_child_as and the like.
std::function<int()> within_time_limit(std::function<int()> body);

// Runs `body` in a forked child within the time limit, its address space capped at what it
// holds at the start plus `room` bytes, so that reading without end ends the child instead of
// filling the machine's memory. The child's exit code, 128 + a signal's number when one ended
// it (kHungChild for the time limit).
int run_in_capped_child(const std::function<int()>& body, std::size_t room);

// A figure of this process's from /proc/self/status, in KiB ("VmHWM", "VmSize"); -1 when absent.
long status_kib(const std::string& field);

// How far this process's peak resident memory (VmHWM) grew while `work` ran, in KiB; -1 when
// /proc does not tell it.
long peak_memory_growth_kib(const std::function<void()>& work);

}  // namespace kg::testing
