// The task runtime: worker threads (one per core) run tasks; a blocking pool of up to 512
// threads runs work that waits (dialogs, child processes, whole transfers). A task awaits
// blocking work with run_blocking, which frees its worker until the work is done.
#pragma once

#include <coroutine>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/os/thread.h"
#include "platform/runtime/task.h"
#include "platform/runtime/work_queue.h"

namespace kg::runtime {

// Carries a job to the thread that owns the user interface. The window shell supplies it.
using MainThreadHook = std::function<void(Job)>;

class Runtime {
 public:
  static constexpr std::size_t kMaxBlockingThreads = 512;
  static constexpr std::size_t kThreadStackBytes = 2 * 1024 * 1024;

  explicit Runtime(std::size_t workers = std::max(1u, std::thread::hardware_concurrency()),
                   std::size_t max_blocking = kMaxBlockingThreads);
  // Waits for every thread; jobs still queued are dropped. Blocking work must have ended.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts a task on a worker and forgets it.
  void spawn(Task<void> task);

  // Runs `work` on the blocking pool; the awaiting task resumes on a worker with its result.
  // `work` must be a named object that outlives the co_await: g++ 12 destroys temporaries of a
  // co_await expression that spans a suspension twice, so a temporary is refused at compile time.
  template <class F>
  auto run_blocking(F& work) {
    using R = std::invoke_result_t<F&>;
    struct Awaiter {
      Runtime& runtime;
      F& work;
      std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> task) {
        runtime.post_blocking([this, task] {
          if constexpr (std::is_void_v<R>) {
            work();
            result.emplace(true);
          } else {
            result.emplace(work());
          }
          runtime.post_worker([task] { task.resume(); });
        });
      }
      R await_resume() {
        if constexpr (!std::is_void_v<R>)
          return std::move(*result);
      }
    };
    return Awaiter{*this, work, std::nullopt};
  }

  void post_worker(Job job);
  void post_blocking(Job job);

  std::size_t blocking_thread_count();

 private:
  WorkQueue worker_queue_;
  WorkQueue blocking_queue_;
  std::vector<os::Thread> workers_;
  std::mutex blocking_mutex_;
  std::vector<os::Thread> blocking_threads_;
  std::size_t max_blocking_;
};

}  // namespace kg::runtime
