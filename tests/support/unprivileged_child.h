// Work done in a forked child as an unprivileged user: the user the tests run as, or, when they
// run as root, nobody (65534), who has none of root's rights over other processes. Two such
// children are two processes of the same unprivileged user.
#pragma once

#include <sys/types.h>

#include <functional>

namespace kg::testing {

// Starts a child that gives up root when it has it and then runs `body`, whose return value is
// the child's exit code. Returns the child's process id (-1 when it could not be made).
pid_t start_unprivileged_child(const std::function<int()>& body);

// Waits for the child; its exit code, or 128 + the signal that ended it.
int wait_for_child(pid_t pid);

// start_unprivileged_child and then wait_for_child.
int run_in_unprivileged_child(const std::function<int()>& body);

}  // namespace kg::testing
