// flock() on a descriptor of its own: a second open of the same file, in this process or
// another, cannot take the lock while the first is held; it goes with the descriptor.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/file_lock.h"
#include "platform/os/os_error.h"

namespace kg::os {

Result<std::optional<FileLock>> FileLock::try_acquire(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return fail(last_os_error_text());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      return std::optional<FileLock>();
    return fail(os_error_text(error));
  }
  return std::optional<FileLock>(FileLock(fd));
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock::~FileLock() {
  if (handle_ >= 0)
    ::close(static_cast<int>(handle_));
}

}  // namespace kg::os
