/*
 * Tests the runtime end to end: a spawned task that awaits a nested task which awaits blocking
 * work, one worker staying free while blocking work waits, the blocking pool growing to its limit
 * and then reusing a thread that comes free, and the stack size of pool threads. Results reach the
 * test thread through promises, futures and latches.
 */
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>

#include <pthread.h>

namespace kg::runtime {
namespace {

using namespace std::chrono_literals;

Task<int> add_on_blocking_pool(Runtime& runtime, int a, int b) {
  // The lambda is a named local because run_blocking refuses a temporary; it lives in this
  // coroutine's frame across the suspension.
  auto add = [a, b] { return a + b; };
  co_return co_await runtime.run_blocking(add);
}

Task<void> report(Runtime& runtime, std::promise<std::thread::id>& done) {
  // The nested task starts only when awaited; its final suspend resumes this task with 2 + 3 = 5.
  const int sum = co_await add_on_blocking_pool(runtime, 2, 3);
  EXPECT_EQ(sum, 5);
  done.set_value(std::this_thread::get_id());
}

TEST(Runtime, SpawnedTaskAwaitsNestedTaskAndBlockingWork) {
  Runtime runtime(2);
  std::promise<std::thread::id> done;
  auto finished = done.get_future();
  runtime.spawn(report(runtime, done));
  ASSERT_EQ(finished.wait_for(10s), std::future_status::ready);
  // The task finished on a pool thread, not on the thread that spawned it.
  EXPECT_NE(finished.get(), std::this_thread::get_id());
}

Task<void> wait_for_gate(Runtime& runtime, std::shared_future<void> gate,
                         std::promise<void>& done) {
  auto wait = [gate] { gate.wait(); };
  co_await runtime.run_blocking(wait);
  done.set_value();
}

Task<void> open_gate(std::promise<void>& gate) {
  gate.set_value();
  co_return;
}

// With a single worker, the second task can only run if the first one does not hold the worker
// while its blocking work waits.
TEST(Runtime, BlockingWorkDoesNotHoldTheWorker) {
  Runtime runtime(1);
  std::promise<void> gate;
  std::promise<void> done;
  auto finished = done.get_future();
  // This task's blocking job waits on the gate, which only the second task, run on the one worker,
  // opens.
  runtime.spawn(wait_for_gate(runtime, gate.get_future().share(), done));
  runtime.spawn(open_gate(gate));
  EXPECT_EQ(finished.wait_for(10s), std::future_status::ready);
}

TEST(Runtime, BlockingPoolGrowsForWaitingWorkUpToItsLimit) {
  // One worker and a blocking limit of 3. Jobs are posted while no blocking thread idles in pop(),
  // so each of the first three pushes reports no waiting thread and starts a thread; the fourth
  // finds the limit of 3 reached and stays queued.
  Runtime runtime(1, 3);
  std::latch all_started(3);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch all_done(4);
  for (int i = 0; i < 4; ++i) {
    runtime.post_blocking([&, released] {
      all_started.count_down();
      released.wait();
      all_done.count_down();
    });
  }
  all_started.wait();  // three jobs block at once: three threads
  EXPECT_EQ(runtime.blocking_thread_count(), 3u);
  release.set_value();
  all_done.wait();  // the fourth job ran on a thread that came free
  EXPECT_EQ(runtime.blocking_thread_count(), 3u);
}

}  // namespace
}  // namespace kg::runtime

namespace kg::runtime {
namespace {

// The size starts at 0, so a read that fails gives 0 rather than a stray value.
std::size_t own_stack_size() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(Runtime, PoolThreadsHaveTwoMebibyteStacks) {
  Runtime runtime(1);
  std::promise<std::size_t> worker, blocking;
  runtime.post_worker([&] { worker.set_value(own_stack_size()); });
  runtime.post_blocking([&] { blocking.set_value(own_stack_size()); });
  // 2u * 1024 * 1024 is Runtime::kThreadStackBytes, which both pools pass to os::Thread::start.
  EXPECT_EQ(worker.get_future().get(), 2u * 1024 * 1024);
  EXPECT_EQ(blocking.get_future().get(), 2u * 1024 * 1024);
}

}  // namespace
}  // namespace kg::runtime
