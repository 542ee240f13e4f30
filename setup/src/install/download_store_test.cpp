#include "setup/src/install/download_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kg::setup {
namespace {

// Bytes that tell their places.
std::vector<std::uint8_t> download_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
  return bytes;
}

TEST(DownloadStore, TheFileHoldsEveryBlockInOrderAndTheStoringIsToldOnItsThread) {
  // Blocks of uneven sizes, one empty and one larger than the whole ring, so that the ring wraps
  // many times, inside blocks too.
  const std::size_t sizes[] = {16384, 1, 0, 5 << 20, 7000, 16384, 3, 100000};
  std::size_t total = 0;
  for (int round = 0; round < 8; ++round)
    for (const std::size_t size : sizes)
      total += size;
  const std::vector<std::uint8_t> bytes = download_bytes(total);

  Result<os::MemoryFile> file = os::MemoryFile::create("download store test");
  ASSERT_TRUE(file) << file.error();
  std::mutex mutex;
  std::vector<std::uint64_t> told;
  bool on_another_thread = true;
  const auto caller = std::this_thread::get_id();
  Result<DownloadStore> store = DownloadStore::start(*file, [&](std::uint64_t stored) {
    std::lock_guard lock(mutex);
    told.push_back(stored);
    on_another_thread = on_another_thread && std::this_thread::get_id() != caller;
  });
  ASSERT_TRUE(store) << store.error();
  std::size_t at = 0;
  for (int round = 0; round < 8; ++round) {
    for (const std::size_t size : sizes) {
      ASSERT_TRUE(store->add({bytes.data() + at, size})) << "at " << at;
      at += size;
    }
  }
  ASSERT_TRUE(store->finish());

  Result<os::SealedMemoryFile> sealed = std::move(*file).seal();
  ASSERT_TRUE(sealed) << sealed.error();
  const Result<std::span<const std::uint8_t>> view = sealed->view();
  ASSERT_TRUE(view) << view.error();
  EXPECT_TRUE(std::equal(view->begin(), view->end(), bytes.begin(), bytes.end()));
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), total);
  EXPECT_TRUE(on_another_thread);
}

// A write that fails stops the storing: what is handed over afterwards is refused, and the end
// gives the system's text. The file is limited by the process's largest file size, in a process
// of its own.
TEST(DownloadStore, AFailedWriteRefusesTheRestAndGivesTheSystemsText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto limited = [] {
    const rlimit limit{1 << 20, 1 << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
      std::_Exit(3);
    Result<os::MemoryFile> file = os::MemoryFile::create("download store test");
    Result<DownloadStore> store =
        file ? DownloadStore::start(*file, nullptr) : fail(std::string("no memory file"));
    if (!store)
      std::_Exit(3);
    const std::vector<std::uint8_t> block = download_bytes(16384);
    std::size_t handed = 0;
    while (handed < (64 << 20) && store->add(block))
      handed += block.size();
    const Status stored = store->finish();
    std::fprintf(stderr, "handed %s; %s\n", handed < (64 << 20) ? "less" : "all",
                 stored ? "stored" : stored.error().c_str());
    std::_Exit(0);
  };
  EXPECT_EXIT(limited(), ::testing::ExitedWithCode(0), "handed less; File too large");
}

}  // namespace
}  // namespace kg::setup
