// Work on bytes that another thread stores, on a thread of its own beside the storing: the storing
// thread tells it only how far the stored bytes reach, and the work reads each new stretch where
// it is stored, so that nothing is copied on its way between the two threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/base/result.h"
#include "platform/os/thread.h"

namespace kg::runtime {

class RangeWorker {
 public:
  using Work = std::function<void(std::uint64_t from, std::uint64_t to)>;

  // Starts the thread `name`, which hands `work` the stretches [from, to) of the bytes reached, in
  // order and without gaps, each of at least `least` bytes but the last. Fails with the operating
  // system's text when the thread cannot be made.
  static Result<RangeWorker> start(std::string_view name, std::uint64_t least, Work work);

  RangeWorker(RangeWorker&& other) noexcept;
  RangeWorker& operator=(RangeWorker&&) = delete;
  // finish(), when it was not called.
  ~RangeWorker();

  // The stored bytes reach `end` now, never less far than before. Does not wait for the work.
  void reach(std::uint64_t end);
  // Waits until `work` is done with every byte up to `end`, which was reached: the storing thread
  // may then use their room again. The worker takes what is reached meanwhile, however little.
  void wait_until_done(std::uint64_t end);
  // Waits until `work` has had every byte up to the last end reached, and ends the thread.
  void finish();

 private:
  struct Progress;
  RangeWorker(std::unique_ptr<Progress> progress, os::Thread thread);
  std::unique_ptr<Progress> progress_;
  std::optional<os::Thread> thread_;
};

}  // namespace kg::runtime
