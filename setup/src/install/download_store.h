// The writing of a download into its memory file on a thread of its own, beside the receiving:
// each received block is copied into a ring and the receiving goes on at once, while the thread
// writes the ring's new stretches to the file. The receiving thread (which decrypts) and the
// storing thread (which has the file's pages made and filled) then run side by side; the file's
// pages stay the download's only whole copy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/base/result.h"
#include "platform/os/memory_file.h"
#include "platform/runtime/range_worker.h"

namespace kg::setup {

class DownloadStore {
 public:
  // Starts the thread that writes to `file`, which must outlast the store. After each write,
  // `on_stored` is told on that thread how many bytes the file holds. Fails with the operating
  // system's text when the thread cannot be made.
  static Result<DownloadStore> start(os::MemoryFile& file,
                                     std::function<void(std::uint64_t stored)> on_stored);

  DownloadStore(DownloadStore&& other) noexcept;
  DownloadStore& operator=(DownloadStore&&) = delete;
  ~DownloadStore();

  // Hands over the next block, waiting only while the ring is full. False once a write to the file
  // has failed: from then on nothing more is written.
  bool add(std::span<const std::uint8_t> block);
  // Waits until the file holds every block handed over, and ends the thread. Fails with the
  // operating system's text when a write failed.
  Status finish();

 private:
  struct Ring;
  DownloadStore(std::unique_ptr<Ring> ring, runtime::RangeWorker writer);
  std::unique_ptr<Ring> ring_;
  // The writer reads the ring: it is declared after it, and so ends before it.
  runtime::RangeWorker writer_;
};

}  // namespace kg::setup
