/*
 * Tests BlockWorker with blocks of uneven sizes under several limits. They check that every added
 * byte reaches the work, in order and on the worker's thread. They also check that no piece
 * exceeds the limit or the largest block, and that destroying a moved worker still drains all
 * bytes.
 */
#include "platform/runtime/block_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace kg::runtime {
namespace {

// Blocks of uneven sizes, one of them larger than most limits, with bytes that tell their places.
std::vector<std::vector<std::uint8_t>> uneven_blocks() {
  std::vector<std::vector<std::uint8_t>> blocks;
  std::uint8_t next = 0;
  // The sizes include an empty block, and 100000 exceeds the limits 1, 4096 and 20000. The total
  // is 142477, which is below 1 MiB.
  for (const std::size_t size : {1, 700, 16384, 3, 0, 100000, 16384, 5, 9000}) {
    std::vector<std::uint8_t>& block = blocks.emplace_back(size);
    for (std::uint8_t& byte : block)
      byte = next += 7;
  }
  return blocks;
}

struct Received {
  std::vector<std::uint8_t> bytes;
  std::size_t largest_piece = 0;
  bool on_another_thread = true;
};

BlockWorker::Work record_into(Received& received) {
  // caller is taken when record_into runs, on the test thread, so each call checks that the work
  // runs elsewhere. The test reads Received only after finish or the destructor has joined the
  // worker.
  return [&received, caller = std::this_thread::get_id()](std::span<const std::uint8_t> piece) {
    received.bytes.insert(received.bytes.end(), piece.begin(), piece.end());
    received.largest_piece = std::max(received.largest_piece, piece.size());
    received.on_another_thread = received.on_another_thread && std::this_thread::get_id() != caller;
  };
}

TEST(BlockWorker, TheWorkHasEveryByteInOrderOnItsThreadInPiecesWithinTheLimit) {
  const auto blocks = uneven_blocks();
  std::vector<std::uint8_t> sent;
  std::size_t largest_block = 0;
  for (const auto& block : blocks) {
    sent.insert(sent.end(), block.begin(), block.end());
    largest_block = std::max(largest_block, block.size());
  }
  // A limit of 1 makes each block wait alone. A limit of 1 MiB lets all blocks pile up into one
  // piece.
  for (const std::size_t limit : {std::size_t{1}, std::size_t{20000}, std::size_t{1} << 20}) {
    Received received;
    Result<BlockWorker> worker = BlockWorker::start("test-worker", limit, record_into(received));
    ASSERT_TRUE(worker) << worker.error();
    for (const auto& block : blocks)
      worker->add(block);
    worker->finish();
    EXPECT_EQ(received.bytes, sent) << "limit " << limit;
    // A piece is what was waiting when swapped out: at most limit bytes, or a single larger block.
    EXPECT_LE(received.largest_piece, std::max(limit, largest_block)) << "limit " << limit;
    EXPECT_TRUE(received.on_another_thread) << "limit " << limit;
  }
}

TEST(BlockWorker, EndingWithoutFinishStillWorksOnEveryByte) {
  Received received;
  std::size_t sent = 0;
  {
    Result<BlockWorker> worker = BlockWorker::start("test-worker", 4096, record_into(received));
    ASSERT_TRUE(worker) << worker.error();
    for (const auto& block : uneven_blocks()) {
      worker->add(block);
      sent += block.size();
    }
    // A moved worker is the one that runs; the one it came from ends nothing.
    BlockWorker moved(std::move(*worker));
  }
  EXPECT_EQ(received.bytes.size(), sent);
}

}  // namespace
}  // namespace kg::runtime
