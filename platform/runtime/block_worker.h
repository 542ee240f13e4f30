// Blocks of bytes handed from the thread that receives them to a thread of their own that works
// on them in order, so that the work on one block runs beside the receipt of the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/result.h"
#include "platform/os/thread.h"

namespace kg::runtime {

class BlockWorker {
 public:
  using Work = std::function<void(std::span<const std::uint8_t>)>;

  // Starts the thread `name`, which hands `work` the bytes added, in order, in pieces whose
  // bounds need not be those of the blocks. At most `limit` bytes wait for it (one block larger
  // than that waits alone). Fails with the operating system's text when the thread cannot be made.
  static Result<BlockWorker> start(std::string_view name, std::size_t limit, Work work);

  BlockWorker(BlockWorker&& other) noexcept;
  BlockWorker& operator=(BlockWorker&&) = delete;
  // finish(), when it was not called.
  ~BlockWorker();

  // Copies `block` for the worker; waits while the bytes waiting would pass the limit.
  void add(std::span<const std::uint8_t> block);
  // Waits until `work` has had every byte added, and ends the thread.
  void finish();

 private:
  struct Queue;
  BlockWorker(std::unique_ptr<Queue> queue, os::Thread thread);
  std::unique_ptr<Queue> queue_;
  std::optional<os::Thread> thread_;
};

}  // namespace kg::runtime
