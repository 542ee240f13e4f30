// Work handed to the GTK event loop on the process's first thread.
#pragma once

#include "platform/runtime/work_queue.h"

namespace kg::shell {

// Runs `job` on the event-loop thread, after the jobs posted before it. Callable from any thread.
void post_to_main_loop(runtime::Job job);

}  // namespace kg::shell
