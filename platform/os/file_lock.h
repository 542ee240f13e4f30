// An exclusive claim on a lock file, held until the claim is dropped or the process ends.
// Two claims on one file exclude each other within one process and across processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace kg::os {

class FileLock {
 public:
  // Creates the file when needed (never through a link at its name: a link found there is
  // removed and the file made afresh) and claims it; none when someone else holds the claim.
  static Result<std::optional<FileLock>> try_acquire(const std::string& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace kg::os
