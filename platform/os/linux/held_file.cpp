#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/os/held_file.h"
#include "platform/os/os_error.h"

namespace kg::os {

namespace {

// The most one write hands the kernel: a single write of a whole large file is several times
// slower than the same bytes in pieces of this size.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

// Removes the file at `path` when it is still the file `written` describes, so that a file that
// has taken its name meanwhile stays.
void remove_if_same(const std::string& path, const struct stat& written) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) == 0 && written.st_dev == named.st_dev &&
      written.st_ino == named.st_ino)
    ::unlink(path.c_str());
}

// Ends a failed write: the descriptor is closed and what was written is removed.
Status abandon_write(int fd, const std::string& path, int error) {
  struct stat written {};
  const bool known = ::fstat(fd, &written) == 0;
  ::close(fd);
  if (known)
    remove_if_same(path, written);
  return fail(os_error_text(error));
}

}  // namespace

Status write_program_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0)
    return fail(last_os_error_text());
  // A file that was there keeps its mode when truncated: give it the new file's.
  if (::fchmod(fd, 0700) != 0)
    return abandon_write(fd, path, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        ::write(fd, bytes.data() + written, std::min(bytes.size() - written, kWriteBlock));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return abandon_write(fd, path, errno);
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only when the file is closed.
  struct stat file {};
  const bool known = ::fstat(fd, &file) == 0;
  if (::close(fd) != 0) {
    const int error = errno;
    if (known)
      remove_if_same(path, file);
    return fail(os_error_text(error));
  }
  return {};
}

Result<HeldFile> HeldFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return fail(last_os_error_text());
  return HeldFile(fd);
}

HeldFile::HeldFile(HeldFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

HeldFile::~HeldFile() {
  close();
}

void HeldFile::close() {
  if (handle_ >= 0)
    ::close(static_cast<int>(std::exchange(handle_, -1)));
}

Result<std::size_t> HeldFile::read(std::span<std::uint8_t> into) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), into.data(), into.size());
    if (n >= 0)
      return static_cast<std::size_t>(n);
    if (errno != EINTR)
      return fail(last_os_error_text());
  }
}

}  // namespace kg::os
