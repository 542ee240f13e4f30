#include "platform/runtime/runtime.h"

namespace kg::runtime {
namespace {

void drain(WorkQueue& queue) {
  while (std::optional<Job> job = queue.pop())
    (*job)();
}

}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t max_blocking) : max_blocking_(max_blocking) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([this] { drain(worker_queue_); });
  }
}

Runtime::~Runtime() {
  worker_queue_.close();
  blocking_queue_.close();
  for (PoolThread& t : workers_)
    t.join();
  std::lock_guard lock(blocking_mutex_);
  for (PoolThread& t : blocking_threads_)
    t.join();
}

void Runtime::spawn(Task<void> task) {
  std::coroutine_handle<> handle = task.release_detached();
  post_worker([handle] { handle.resume(); });
}

void Runtime::post_worker(Job job) {
  worker_queue_.push(std::move(job));
}

void Runtime::post_blocking(Job job) {
  if (blocking_queue_.push(std::move(job)))
    return;
  // No idle thread will take the job: start one more, up to the pool's limit; past it the job
  // waits for the next thread that comes free.
  std::lock_guard lock(blocking_mutex_);
  if (blocking_threads_.size() >= max_blocking_)
    return;
  blocking_threads_.emplace_back([this] { drain(blocking_queue_); });
}

std::size_t Runtime::blocking_thread_count() {
  std::lock_guard lock(blocking_mutex_);
  return blocking_threads_.size();
}

}  // namespace kg::runtime
