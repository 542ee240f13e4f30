// flock() on a descriptor of its own: a second open of the same file, in this process or
// another, cannot take the lock while the first is held; it goes with the descriptor.
//
// The file is opened without following a link at its name. A link planted there is removed and
// the file made afresh, so it cannot keep every later claim out. The removal holds an flock on
// the folder and removes the name only while it is still a link: two claims that recover at
// once can never remove the file that one of them has just made and claimed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/file_lock.h"
#include "platform/os/linux/system_path.h"
#include "platform/os/os_error.h"
#include "platform/os/path_text.h"

namespace kg::os {
namespace {

int open_lock_file(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void remove_planted_link(const std::string& path) {
  const std::string folder = parent_path(path).value_or("");
  const int folder_fd =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0)
    return;
  struct stat info {};
  if (::flock(folder_fd, LOCK_EX) == 0 && ::lstat(path.c_str(), &info) == 0 &&
      S_ISLNK(info.st_mode))
    ::unlink(path.c_str());
  ::close(folder_fd);
}

}  // namespace

Result<std::optional<FileLock>> FileLock::try_acquire(const std::string& path) {
  if (!fits_system_call(path))
    return invalid_argument();
  int fd = open_lock_file(path);
  if (fd < 0 && errno == ELOOP) {
    remove_planted_link(path);
    fd = open_lock_file(path);
  }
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
