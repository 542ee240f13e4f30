#include "platform/runtime/runtime.h"

#include <cstdio>
#include <cstdlib>

namespace kg::runtime {
namespace {

void drain(WorkQueue& queue) {
  while (std::optional<Job> job = queue.pop())
    (*job)();
}

// A thread of the pools. One that cannot be made ends the process: the runtime cannot work
// without its threads.
os::Thread start_pool_thread(std::string_view name, std::function<void()> body) {
  Result<os::Thread> thread = os::Thread::start(name, Runtime::kThreadStackBytes, std::move(body));
  if (!thread) {
    std::fprintf(stderr, "unable to create a runtime thread: %s\n", thread.error().c_str());
    std::abort();
  }
  return std::move(*thread);
}

}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t max_blocking) : max_blocking_(max_blocking) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.push_back(start_pool_thread("kg-worker", [this] { drain(worker_queue_); }));
  }
}

Runtime::~Runtime() {
  worker_queue_.close();
  blocking_queue_.close();
  for (os::Thread& t : workers_)
    t.join();
  std::lock_guard lock(blocking_mutex_);
  for (os::Thread& t : blocking_threads_)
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
  blocking_threads_.push_back(start_pool_thread("kg-blocking", [this] { drain(blocking_queue_); }));
}

std::size_t Runtime::blocking_thread_count() {
  std::lock_guard lock(blocking_mutex_);
  return blocking_threads_.size();
}

}  // namespace kg::runtime
