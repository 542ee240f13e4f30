// The one way this layer starts a child on Linux: posix_spawn with an argument vector (never a
// shell). The child keeps only the standard descriptors (0, 1, 2), as a Windows child gets only
// the standard handles, and starts in `working_dir` when one is given. Exec failures come back
// from posix_spawn itself.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace kg::os {

// `argv` holds the program's own name first. The error is the errno value of the failed step:
// preparing the child's descriptors or folder, or posix_spawn itself.
Result<pid_t, int> spawn_child(const std::string& program, std::vector<std::string> argv,
                               const std::optional<std::string>& working_dir = std::nullopt);

}  // namespace kg::os
