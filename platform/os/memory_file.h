// A file that lives in memory only: filled, then sealed, after which no one, this process
// included, can change its bytes or its length, and a program can be started from it
// (child_process.h). While it is filled it can be read in place through a read-only view, so that
// one file can take a download, have it checked and written elsewhere, and then run it without a
// copy of the bytes. Linux makes it with memfd_create and seals it against writing, growing and
// shrinking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/result.h"

namespace kg::os {

class SealedMemoryFile;

class MemoryFile {
 public:
  // A new empty file; `name` only labels it for the system's tools.
  static Result<MemoryFile> create(std::string_view name);

  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&& other) noexcept;
  ~MemoryFile();

  // Writes `bytes` after what the file holds. A file that has been viewed takes no more bytes.
  Status append(std::span<const std::uint8_t> bytes);
  // What the file holds, readable in place until the file is sealed or gone. The first call
  // maps the file; later calls give the same view.
  Result<std::span<const std::uint8_t>> view();
  // Seals the file as it is now, after its view is gone; what is left is a handle that can only
  // read it.
  Result<SealedMemoryFile> seal() &&;

 private:
  explicit MemoryFile(std::intptr_t handle) : handle_(handle) {}
  void drop_view();
  std::intptr_t handle_;
  std::size_t size_ = 0;
  std::span<const std::uint8_t> view_;
  bool viewed_ = false;
};

class SealedMemoryFile {
 public:
  SealedMemoryFile(SealedMemoryFile&& other) noexcept;
  SealedMemoryFile& operator=(SealedMemoryFile&& other) noexcept;
  ~SealedMemoryFile();

  // The system's handle (a read-only descriptor on Linux).
  std::intptr_t native_handle() const { return handle_; }

 private:
  friend class MemoryFile;
  explicit SealedMemoryFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace kg::os
