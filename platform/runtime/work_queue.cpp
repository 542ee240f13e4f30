/*
 * Guards a job deque with one mutex and condition variable and counts the threads blocked in
 * pop(), so push() can tell whether a waiting thread will take the new job.
 */
#include "platform/runtime/work_queue.h"

namespace kg::runtime {

bool WorkQueue::push(Job job) {
  bool covered;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Two threads waiting and two jobs queued gives true; a third job gives false.
    covered = waiting_ >= jobs_.size();
  }
  ready_.notify_one();
  return covered;
}

std::optional<Job> WorkQueue::pop() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  ready_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
  --waiting_;
  if (closed_)
    return std::nullopt;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void WorkQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

}  // namespace kg::runtime
