// A file written once and then held open for reading, so that the file later read or started is
// the one that was checked. Windows holds it with read-only sharing (no one may write, replace or
// delete it); Linux has no share modes and holds a read-only descriptor instead, from which a
// program is started (awaited_process.h), so a file that takes its name meanwhile is never run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/result.h"

namespace kg::os {

// Writes `bytes` to `path`, creating the file or truncating an existing one, never through a
// link at the file's own name. Afterwards only its owner may read, write or run it.
Status write_program_file(const std::string& path, std::span<const std::uint8_t> bytes);

class HeldFile {
 public:
  // Opens an existing file for reading; a link at its name is refused.
  static Result<HeldFile> open(const std::string& path);

  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  ~HeldFile();

  // Reads the next bytes into `into`; how many it read, 0 at the end of the file.
  Result<std::size_t> read(std::span<std::uint8_t> into);
  // Closes the handle now (the destructor does it otherwise).
  void close();

  // The system's handle (a descriptor on Linux); -1 once closed.
  std::intptr_t native_handle() const { return handle_; }

 private:
  explicit HeldFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace kg::os
