// Operating-system threads with a stack of a chosen size.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/base/result.h"

namespace kg::os {

// A thread of its own, started at once and waited for by join() or, failing that, when it is
// destroyed.
class Thread {
 public:
  // Starts `body` on a new thread named `name` whose stack reserves exactly `stack_bytes`. Fails
  // with the operating system's error text when the thread cannot be made.
  static Result<Thread> start(std::string_view name, std::size_t stack_bytes,
                              std::function<void()> body);

  Thread(Thread&&) noexcept;
  ~Thread();

  void join();

 private:
  struct Native;
  explicit Thread(std::unique_ptr<Native> native);
  std::unique_ptr<Native> native_;
};

// Runs `body` on a new thread named `name` whose stack reserves exactly `stack_bytes`, and waits
// for it to end. Fails with the operating system's error text when the thread cannot be made.
Status run_on_new_thread(std::string_view name, std::size_t stack_bytes,
                         const std::function<void()>& body);

// Starts `body` on a new thread named `name` whose stack reserves `stack_bytes`, and lets it run
// on its own. Fails with the operating system's error text when the thread cannot be made.
Status start_detached_thread(std::string_view name, std::size_t stack_bytes,
                             std::function<void()> body);

}  // namespace kg::os
