#include "platform/runtime/range_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kg::runtime {
namespace {

// The sizes of blocks stored one after another: uneven, one empty, one larger than most stretches.
constexpr std::size_t kBlocks[] = {1, 700, 16384, 3, 0, 100000, 16384, 5, 9000};

// Bytes that tell their places, stored block by block into room made beforehand, so that the
// worker reads them where they are while later blocks are stored behind them.
struct Store {
  std::vector<std::uint8_t> bytes;
  std::uint64_t stored = 0;

  Store() {
    std::size_t total = 0;
    for (const std::size_t size : kBlocks)
      total += size;
    bytes.resize(total);
  }
  // Stores the next block and answers how far the stored bytes reach.
  std::uint64_t store(std::size_t size) {
    for (std::size_t i = 0; i < size; ++i, ++stored)
      bytes[stored] = static_cast<std::uint8_t>(stored * 7);
    return stored;
  }
};

struct Received {
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches;
  bool on_another_thread = true;
};

RangeWorker::Work read_into(const Store& store, Received& received) {
  return [&store, &received, caller = std::this_thread::get_id()](std::uint64_t from,
                                                                  std::uint64_t to) {
    received.bytes.insert(received.bytes.end(), store.bytes.begin() + static_cast<long>(from),
                          store.bytes.begin() + static_cast<long>(to));
    received.stretches.emplace_back(from, to);
    received.on_another_thread = received.on_another_thread && std::this_thread::get_id() != caller;
  };
}

TEST(RangeWorker, TheWorkReadsEveryStoredByteInOrderOnItsThreadInWholeStretches) {
  for (const std::uint64_t least :
       {std::uint64_t{0}, std::uint64_t{20000}, std::uint64_t{1} << 20}) {
    Store store;
    Received received;
    Result<RangeWorker> worker =
        RangeWorker::start("test-worker", least, read_into(store, received));
    ASSERT_TRUE(worker) << worker.error();
    for (const std::size_t size : kBlocks)
      worker->reach(store.store(size));
    worker->finish();

    EXPECT_EQ(received.bytes, store.bytes) << "least " << least;
    EXPECT_TRUE(received.on_another_thread) << "least " << least;
    ASSERT_FALSE(received.stretches.empty()) << "least " << least;
    std::uint64_t next = 0;
    for (std::size_t i = 0; i < received.stretches.size(); ++i) {
      const auto [from, to] = received.stretches[i];
      EXPECT_EQ(from, next) << "least " << least << ", stretch " << i;
      EXPECT_LT(from, to) << "least " << least << ", stretch " << i;
      if (i + 1 < received.stretches.size()) {
        EXPECT_GE(to - from, least) << "least " << least << ", stretch " << i;
      }
      next = to;
    }
    EXPECT_EQ(next, store.bytes.size()) << "least " << least;
  }
}

// The storing thread goes on while the work is busy: it is never held by the worker.
TEST(RangeWorker, ReachingDoesNotWaitForTheWork) {
  Store store;
  Received received;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  RangeWorker::Work read = read_into(store, received);
  Result<RangeWorker> worker =
      RangeWorker::start("test-worker", 1, [&opened, &read](std::uint64_t from, std::uint64_t to) {
        opened.wait();
        read(from, to);
      });
  ASSERT_TRUE(worker) << worker.error();
  auto storing = std::async(std::launch::async, [&] {
    for (const std::size_t size : kBlocks)
      worker->reach(store.store(size));
  });
  const bool stored_all = storing.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  gate.set_value();
  EXPECT_TRUE(stored_all) << "the storing thread waited for the work";
  storing.wait();
  worker->finish();
  EXPECT_EQ(received.bytes, store.bytes);
}

// Waiting for the work takes every byte reached, however short of a whole stretch, and returns
// only once the work is done with the bytes waited for.
TEST(RangeWorker, WaitingForTheWorkTakesWhatIsReachedAndReturnsWhenItIsDone) {
  Store store;
  Received received;
  std::uint64_t done = 0;
  RangeWorker::Work read = read_into(store, received);
  Result<RangeWorker> worker = RangeWorker::start(
      "test-worker", std::uint64_t{1} << 30, [&read, &done](std::uint64_t from, std::uint64_t to) {
        read(from, to);
        done = to;
      });
  ASSERT_TRUE(worker) << worker.error();
  for (const std::size_t size : kBlocks) {
    const std::uint64_t end = store.store(size);
    worker->reach(end);
    auto waiting = std::async(std::launch::async, [&] { worker->wait_until_done(end); });
    const bool returned = waiting.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Finishing makes the worker take the rest, which ends the wait however it went.
    if (!returned)
      worker->finish();
    ASSERT_TRUE(returned) << "still waiting for the work on the bytes up to " << end;
    EXPECT_EQ(done, end);
  }
  worker->finish();
  EXPECT_EQ(received.bytes, store.bytes);
}

TEST(RangeWorker, EndingWithoutFinishStillWorksOnEveryByte) {
  Store store;
  Received received;
  {
    Result<RangeWorker> worker =
        RangeWorker::start("test-worker", 4096, read_into(store, received));
    ASSERT_TRUE(worker) << worker.error();
    for (const std::size_t size : kBlocks)
      worker->reach(store.store(size));
    // A moved worker is the one that runs; the one it came from ends nothing.
    RangeWorker moved(std::move(*worker));
  }
  EXPECT_EQ(received.bytes, store.bytes);
}

}  // namespace
}  // namespace kg::runtime
