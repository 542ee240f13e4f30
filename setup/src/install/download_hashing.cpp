#include "setup/src/install/download_hashing.h"

namespace kg::setup {
namespace {

// The hashing takes the stored bytes in stretches of at least this much: its thread is woken
// once per stretch rather than once per block, and a stretch is read soon enough after it was
// stored to be still in the processor's caches.
constexpr std::uint64_t kHashingStretch = 256 << 10;

}  // namespace

Result<DownloadHashing> DownloadHashing::start(DownloadCheck& check, const os::MemoryFile& file,
                                               std::uint64_t capacity) {
  Result<os::MemoryFileWindow> window = file.window(capacity);
  if (!window)
    return fail(std::move(window).error());
  auto held = std::make_unique<os::MemoryFileWindow>(std::move(*window));
  auto hash = [&check, &stored = *held](std::uint64_t from, std::uint64_t to) {
    check.add(stored.bytes(from, to));
  };
  Result<runtime::RangeWorker> worker =
      runtime::RangeWorker::start("installer-hash", kHashingStretch, hash);
  if (!worker)
    return fail(std::move(worker).error());
  return DownloadHashing(std::move(held), std::move(*worker));
}

os::MemoryFileWindow DownloadHashing::finish() && {
  worker_.finish();
  return std::move(*window_);
}

}  // namespace kg::setup
