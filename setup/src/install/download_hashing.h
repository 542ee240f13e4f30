// The hashing of a download for its signature check beside the download, on a thread of its own,
// from where the download is stored: the thread is told only how far the memory file holds the
// download and reads the new bytes through a read-only window onto the file, so that no byte is
// copied for the check.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/result.h"
#include "platform/os/memory_file.h"
#include "platform/runtime/range_worker.h"
#include "setup/src/install/signature_check.h"

namespace kg::setup {

class DownloadHashing {
 public:
  // Adds to `check`, in order, the bytes stored in `file`, up to `capacity` of them. Fails with
  // the operating system's text when the window or the thread cannot be had.
  static Result<DownloadHashing> start(DownloadCheck& check, const os::MemoryFile& file,
                                       std::uint64_t capacity);

  // The file holds `length` bytes of the download now. Does not wait for the hashing.
  void stored(std::uint64_t length) { worker_.reach(length); }
  // Waits until `check` has had every byte stored; gives back the window they were read through,
  // for the sealed file to be read through too (os::SealedMemoryFile::read_through).
  os::MemoryFileWindow finish() &&;

 private:
  DownloadHashing(std::unique_ptr<os::MemoryFileWindow> window, runtime::RangeWorker worker)
      : window_(std::move(window)), worker_(std::move(worker)) {}
  // The worker reads through the window: it is declared after it, and so ends before it.
  std::unique_ptr<os::MemoryFileWindow> window_;
  runtime::RangeWorker worker_;
};

}  // namespace kg::setup
