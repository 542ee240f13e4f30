// Work done in a forked child as an unprivileged user: the user the tests run as, or, when they
// run as root, nobody (65534), who has none of root's rights over other processes. Two such
// children are two processes of the same unprivileged user.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace kg::testing {

// The user the children become when the tests run as root: nobody.
inline constexpr uid_t kUnprivilegedUser = 65534;

// A second user, for tests of what one user can do to another's programs; it has no name in
// the user database, as a user made for a test alone.
inline constexpr uid_t kOtherUser = 65533;

// Starts a child that gives up root when it has it and then runs `body`, whose return value is
// the child's exit code. Returns the child's process id (-1 when it could not be made).
pid_t start_unprivileged_child(const std::function<int()>& body);

// The same for a child that becomes `user` (as its group as well); only root can start one.
pid_t start_child_as(uid_t user, const std::function<int()>& body);

// Waits for the child; its exit code, or 128 + the signal that ended it.
int wait_for_child(pid_t pid);

// start_unprivileged_child and then wait_for_child.
int run_in_unprivileged_child(const std::function<int()>& body);

// When the tests run as root, makes that user the owner of `folder` and of everything in it
// (links themselves, not what they point to).
void give_to_unprivileged_user(const std::filesystem::path& folder);

}  // namespace kg::testing
