// A thread of the runtime's pools, with the pools' stack size of 2 MiB.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace kg::runtime {

class PoolThread {
 public:
  static constexpr std::size_t kStackBytes = 2 * 1024 * 1024;

  // Starts `body` on a new thread. A thread that cannot be made ends the process: the runtime
  // cannot work without its threads.
  explicit PoolThread(std::function<void()> body);
  PoolThread(PoolThread&&) noexcept;
  PoolThread& operator=(PoolThread&&) noexcept;
  ~PoolThread();

  void join();

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace kg::runtime
