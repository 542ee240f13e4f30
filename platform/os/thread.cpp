/*
 * Runs a body on a thread with a chosen stack and waits for it to end.
 */
#include "platform/os/thread.h"

namespace kg::os {

Status run_on_new_thread(std::string_view name, std::size_t stack_bytes,
                         const std::function<void()>& body) {
  // A reference to body suffices because join below ends the thread first.
  Result<Thread> thread = Thread::start(name, stack_bytes, [&body] { body(); });
  if (!thread)
    return fail(std::move(thread).error());
  thread->join();
  return {};
}

}  // namespace kg::os
