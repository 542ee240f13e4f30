#include "platform/runtime/range_worker.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace kg::runtime {
namespace {

// The worker's stack: the work runs in it, and hashing needs little.
constexpr std::size_t kWorkerStack = 256 << 10;

}  // namespace

// How far the bytes reach, how far the work has taken them and how far it is done with them. Only
// these offsets pass between the threads; the storing thread wakes the worker only when it waits
// and a whole stretch is there, or when the storing thread waits for the work itself.
struct RangeWorker::Progress {
  std::uint64_t least;
  Work work;
  std::mutex mutex;
  std::condition_variable more;
  std::condition_variable done_more;
  std::uint64_t reached = 0;
  std::uint64_t taken = 0;
  std::uint64_t done = 0;
  bool waiting = false;
  bool awaited = false;
  bool finishing = false;

  bool stretch_ready() const { return reached - taken >= least || (awaited && reached > taken); }

  void run() {
    for (;;) {
      std::uint64_t from = 0;
      std::uint64_t to = 0;
      {
        std::unique_lock lock(mutex);
        waiting = true;
        more.wait(lock, [this] { return stretch_ready() || finishing; });
        waiting = false;
        if (reached == taken)
          return;
        from = std::exchange(taken, reached);
        to = reached;
      }
      work(from, to);
      bool wake = false;
      {
        std::lock_guard lock(mutex);
        done = to;
        wake = awaited;
      }
      if (wake)
        done_more.notify_one();
    }
  }
};

Result<RangeWorker> RangeWorker::start(std::string_view name, std::uint64_t least, Work work) {
  auto progress = std::make_unique<Progress>();
  // An empty stretch is no work.
  progress->least = std::max<std::uint64_t>(least, 1);
  progress->work = std::move(work);
  Progress& shared = *progress;
  Result<os::Thread> thread = os::Thread::start(name, kWorkerStack, [&shared] { shared.run(); });
  if (!thread)
    return fail(std::move(thread).error());
  return RangeWorker(std::move(progress), std::move(*thread));
}

RangeWorker::RangeWorker(std::unique_ptr<Progress> progress, os::Thread thread)
    : progress_(std::move(progress)), thread_(std::move(thread)) {}

RangeWorker::RangeWorker(RangeWorker&& other) noexcept
    : progress_(std::move(other.progress_)), thread_(std::move(other.thread_)) {
  other.thread_.reset();
}

RangeWorker::~RangeWorker() {
  finish();
}

void RangeWorker::reach(std::uint64_t end) {
  bool wake = false;
  {
    std::lock_guard lock(progress_->mutex);
    progress_->reached = end;
    wake = progress_->waiting && progress_->stretch_ready();
    // Woken once: it takes everything reached by the time it runs.
    if (wake)
      progress_->waiting = false;
  }
  if (wake)
    progress_->more.notify_one();
}

void RangeWorker::wait_until_done(std::uint64_t end) {
  std::unique_lock lock(progress_->mutex);
  if (progress_->done >= end)
    return;
  progress_->awaited = true;
  if (progress_->waiting && progress_->stretch_ready()) {
    progress_->waiting = false;
    progress_->more.notify_one();
  }
  progress_->done_more.wait(lock, [this, end] { return progress_->done >= end; });
  progress_->awaited = false;
}

void RangeWorker::finish() {
  if (!thread_)
    return;
  {
    std::lock_guard lock(progress_->mutex);
    progress_->finishing = true;
  }
  progress_->more.notify_one();
  thread_->join();
  thread_.reset();
}

}  // namespace kg::runtime
