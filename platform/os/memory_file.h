// A file that lives in memory only: filled, then sealed, after which no one, this process
// included, can change its bytes or its length, and a program can be started from it
// (child_process.h). Linux makes it with memfd_create and seals it against writing, growing and
// shrinking.
#pragma once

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

  // Writes `bytes` after what the file holds.
  Status append(std::span<const std::uint8_t> bytes);
  // Seals the file as it is now; what is left is a handle that can only read it.
  Result<SealedMemoryFile> seal() &&;

 private:
  explicit MemoryFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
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
