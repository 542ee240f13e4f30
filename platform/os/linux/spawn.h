// The one way this layer starts a child on Linux: posix_spawn with an argument vector (never a
// shell). The child keeps only the standard descriptors (0, 1, 2), as a Windows child gets only
// the standard handles, and starts in `working_dir` when one is given. Exec failures come back
// from posix_spawn itself. A text that holds a NUL would reach the program cut short, so such a
// program, argument or folder is refused (EINVAL) and nothing starts.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace kg::os {

// `argv` holds the program's own name first. The error is the errno value of the failed step:
// checking the texts, preparing the child's descriptors or folder, or posix_spawn itself.
Result<pid_t, int> spawn_child(const std::string& program, std::vector<std::string> argv,
                               const std::optional<std::string>& working_dir = std::nullopt);

// Starts the program held open at `descriptor` through the child's own copy of it: the child
// gets it as its descriptor 3, left open across the start, and runs /proc/self/fd/3, which an
// interpreter that opens a script again finds there too. Nothing of this process's /proc is
// read, so it works while this process is shut to other processes (process_shield.h).
Result<pid_t, int> spawn_child_from(int descriptor, std::vector<std::string> argv);

}  // namespace kg::os
