#include "setup/src/install/download_store.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kg::setup {
namespace {

// Room for the blocks received while the file's pages are made; a few MiB ride out a slow write.
constexpr std::size_t kRingBytes = 4 << 20;
// The writer takes the ring in stretches of at least this much: it is woken once per stretch
// rather than once per block, and each write to the file is large.
constexpr std::uint64_t kWriteStretch = 256 << 10;

}  // namespace

// The ring and what passes back from the writer. Byte n of the download sits at n % kRingBytes.
struct DownloadStore::Ring {
  os::MemoryFile* file;
  std::function<void(std::uint64_t)> on_stored;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kRingBytes);
  std::uint64_t added = 0;
  std::atomic<bool> failed = false;
  // Written by the writer before `failed`, read after the writer ended.
  std::optional<std::string> error;

  // The writer's work: bytes [from, to) of the download, at most a ring's worth.
  void write(std::uint64_t from, std::uint64_t to) {
    while (from < to && !failed.load(std::memory_order_relaxed)) {
      const std::size_t at = from % kRingBytes;
      const std::size_t length = std::min<std::uint64_t>(to - from, kRingBytes - at);
      if (Status written = file->append({bytes.data() + at, length}); !written) {
        error = std::move(written).error();
        failed.store(true, std::memory_order_release);
        return;
      }
      from += length;
      if (on_stored)
        on_stored(from);
    }
  }
};

Result<DownloadStore> DownloadStore::start(os::MemoryFile& file,
                                           std::function<void(std::uint64_t)> on_stored) {
  auto ring = std::make_unique<Ring>();
  ring->file = &file;
  ring->on_stored = std::move(on_stored);
  auto write = [&shared = *ring](std::uint64_t from, std::uint64_t to) { shared.write(from, to); };
  Result<runtime::RangeWorker> writer =
      runtime::RangeWorker::start("installer-store", kWriteStretch, write);
  if (!writer)
    return fail(std::move(writer).error());
  return DownloadStore(std::move(ring), std::move(*writer));
}

DownloadStore::DownloadStore(std::unique_ptr<Ring> ring, runtime::RangeWorker writer)
    : ring_(std::move(ring)), writer_(std::move(writer)) {}

DownloadStore::DownloadStore(DownloadStore&& other) noexcept = default;

DownloadStore::~DownloadStore() = default;

bool DownloadStore::add(std::span<const std::uint8_t> block) {
  Ring& ring = *ring_;
  while (!block.empty()) {
    if (ring.failed.load(std::memory_order_acquire))
      return false;
    // The next piece goes where bytes a ring's length earlier were: the writer must be done with
    // them.
    const std::size_t at = ring.added % kRingBytes;
    const std::size_t length = std::min(block.size(), kRingBytes - at);
    if (ring.added + length > kRingBytes)
      writer_.wait_until_done(ring.added + length - kRingBytes);
    std::memcpy(ring.bytes.data() + at, block.data(), length);
    ring.added += length;
    writer_.reach(ring.added);
    block = block.subspan(length);
  }
  return !ring.failed.load(std::memory_order_acquire);
}

Status DownloadStore::finish() {
  writer_.finish();
  if (ring_->error)
    return fail(*ring_->error);
  return {};
}

}  // namespace kg::setup
