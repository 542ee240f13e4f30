// Children that run on their own: a thread of this process's reaps each once it ends, so none is
// left as a zombie. The thread is made before the child, so that a thread that cannot be made is
// an error with no child started.
#pragma once

#include <sys/types.h>

#include <functional>

#include "platform/base/result.h"

namespace kg::os {

// Starts a child through `spawn`, which answers its process id or the errno value of the failed
// start, and lets it run. The error is the OS text of the thread or the start that failed.
Status start_reaped(const std::function<Result<pid_t, int>()>& spawn);

}  // namespace kg::os
