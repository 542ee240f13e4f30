// A file that lives in memory only: filled, then sealed, after which no one, this process
// included, can change its bytes or its length. The file can be read in place while it is filled
// through a read-only window, the sealed file through a read-only view, and a program can be
// started from it (awaited_process.h), so one file can take a download, be sealed at once, and
// then have it checked, written elsewhere and run without a copy of the bytes and without a moment
// in which another process could change them. Linux makes it with memfd_create and seals it
// against writing, growing and shrinking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/base/result.h"

namespace kg::os {

class SealedMemoryFile;
class MemoryFileWindow;

class MemoryFile {
 public:
  // A new empty file; `name` only labels it for the system's tools.
  static Result<MemoryFile> create(std::string_view name);

  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&& other) noexcept;
  ~MemoryFile();

  // Writes `bytes` after what the file holds.
  Status append(std::span<const std::uint8_t> bytes);
  // A window onto the file's first `capacity` bytes, through which what the file holds, now and
  // as it grows, is read in place. Fails with the OS text.
  Result<MemoryFileWindow> window(std::size_t capacity) const;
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

  // What the file holds, read in place. The first call maps the file, unless a window onto it was
  // handed over (read_through); later calls give the same view, which lasts as long as the file.
  Result<std::span<const std::uint8_t>> view();
  // Lets view() read the file through `window`, a window onto this same file made while it was
  // filled, rather than through a mapping of its own: the pages already read through the window
  // need no second mapping, and the sealed bytes can no longer change under it. A window onto
  // another file, or one smaller than this file, is not used.
  void read_through(MemoryFileWindow window);
  // The system's handle (a read-only descriptor on Linux).
  std::intptr_t native_handle() const { return handle_; }

 private:
  friend class MemoryFile;
  SealedMemoryFile(std::intptr_t handle, std::size_t size);
  void drop_view();
  std::intptr_t handle_;
  std::size_t size_;
  std::span<const std::uint8_t> view_;
  std::unique_ptr<MemoryFileWindow> window_;
};

// The pages of a memory file read in place while it is filled, so that another thread can read what
// is stored without a copy. The window can only ever read, so it does not stand in the way of the
// seal, and it holds the file's pages itself: it outlasts the MemoryFile and the sealed file made
// from it. Only bytes that the file holds may be read through it; past the file's end a read
// faults.
class MemoryFileWindow {
 public:
  MemoryFileWindow(MemoryFileWindow&& other) noexcept;
  MemoryFileWindow& operator=(MemoryFileWindow&&) = delete;
  ~MemoryFileWindow();

  // How many bytes of the file it can show.
  std::size_t capacity() const { return mapped_.size(); }

  // Bytes [from, to) of the file, read in place; the file holds them, and `to` is within the
  // window's capacity.
  std::span<const std::uint8_t> bytes(std::size_t from, std::size_t to) const {
    return mapped_.subspan(from, to - from);
  }

 private:
  friend class MemoryFile;
  friend class SealedMemoryFile;
  // The file's identity (device and file number), so that its sealed file can tell it is the same.
  struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  MemoryFileWindow(std::span<const std::uint8_t> mapped, FileIdentity file)
      : mapped_(mapped), file_(file) {}
  std::span<const std::uint8_t> mapped_;
  FileIdentity file_;
};

}  // namespace kg::os
