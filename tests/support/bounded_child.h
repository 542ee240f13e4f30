// Work done in a forked child that can neither hang the tests nor fill the machine's memory: the
// child is ended by SIGALRM after a time limit, a guard against a hang far above what the work
// takes, and its address space can be capped. And the peak resident memory some work takes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kg::testing {

inline constexpr unsigned kHangLimitSeconds = 30;

// `body`, made to start the time limit before it runs, for start_child_as and the like. An
// exception that leaves `body` ends the child (std::terminate, as it would end the program)
// instead of returning into the copy of the test that forked it.
std::function<int()> within_time_limit(std::function<int()> body);

// Runs `body` in a forked child within the time limit, its address space capped at what it
// holds at the start plus `room` bytes, so that reading without end ends the child instead of
// filling the machine's memory. The child's exit code, 128 + a signal's number when one ended
// it (SIGALRM for the time limit).
int run_in_capped_child(const std::function<int()>& body, std::size_t room);

// How a child ended, by its exit code as wait_for_child gives it, for a test's message.
std::string child_end_text(int code);

// How far this process's peak resident memory (VmHWM) grew while `work` ran, in KiB; -1 when
// /proc does not tell it.
long peak_memory_growth_kib(const std::function<void()>& work);

}  // namespace kg::testing
