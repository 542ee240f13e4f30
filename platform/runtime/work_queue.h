// A queue of jobs shared by a group of threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace kg::runtime {

using Job = std::function<void()>;

class WorkQueue {
 public:
  // Queues a job; true when enough threads wait in pop() to take every queued job.
  bool push(Job job);
  // Waits for a job; none once the queue is closed.
  std::optional<Job> pop();
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  std::size_t waiting_ = 0;
  bool closed_ = false;
};

}  // namespace kg::runtime
