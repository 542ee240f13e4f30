#include "platform/runtime/block_worker.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace kg::runtime {
namespace {

// The worker's stack: the work runs in it, and hashing needs little.
constexpr std::size_t kWorkerStack = 256 << 10;

}  // namespace

// The bytes waiting, taken by the worker all at once: each side holds one buffer at a time, and
// the two swap, so that their memory is reused and no byte is copied twice.
struct BlockWorker::Queue {
  std::size_t limit;
  Work work;
  std::mutex mutex;
  std::condition_variable has_bytes;
  std::condition_variable has_room;
  std::vector<std::uint8_t> waiting;
  bool finishing = false;

  void run() {
    std::vector<std::uint8_t> taken;
    for (;;) {
      {
        std::unique_lock lock(mutex);
        has_bytes.wait(lock, [this] { return !waiting.empty() || finishing; });
        if (waiting.empty())
          return;
        taken.swap(waiting);
      }
      has_room.notify_one();
      work(taken);
      taken.clear();
    }
  }
};

Result<BlockWorker> BlockWorker::start(std::string_view name, std::size_t limit, Work work) {
  auto queue = std::make_unique<Queue>();
  queue->limit = limit;
  queue->work = std::move(work);
  Queue& shared = *queue;
  Result<os::Thread> thread = os::Thread::start(name, kWorkerStack, [&shared] { shared.run(); });
  if (!thread)
    return fail(std::move(thread).error());
  return BlockWorker(std::move(queue), std::move(*thread));
}

BlockWorker::BlockWorker(std::unique_ptr<Queue> queue, os::Thread thread)
    : queue_(std::move(queue)), thread_(std::move(thread)) {}

BlockWorker::BlockWorker(BlockWorker&& other) noexcept
    : queue_(std::move(other.queue_)), thread_(std::move(other.thread_)) {
  other.thread_.reset();
}

BlockWorker::~BlockWorker() {
  finish();
}

void BlockWorker::add(std::span<const std::uint8_t> block) {
  bool was_empty = false;
  {
    std::unique_lock lock(queue_->mutex);
    queue_->has_room.wait(lock, [&] {
      return queue_->waiting.empty() || queue_->waiting.size() + block.size() <= queue_->limit;
    });
    was_empty = queue_->waiting.empty();
    queue_->waiting.insert(queue_->waiting.end(), block.begin(), block.end());
  }
  // The worker waits only for an empty queue.
  if (was_empty)
    queue_->has_bytes.notify_one();
}

void BlockWorker::finish() {
  if (!thread_)
    return;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->finishing = true;
  }
  queue_->has_bytes.notify_one();
  thread_->join();
  thread_.reset();
}

}  // namespace kg::runtime
