#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/held_file.h"
#include "platform/os/os_error.h"

namespace kg::os {

Status write_program_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0)
    return fail(last_os_error_text());
  // A file that was there keeps its mode when truncated: give it the new file's.
  if (::fchmod(fd, 0700) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(os_error_text(error));
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return fail(os_error_text(error));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0)
    return fail(last_os_error_text());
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
