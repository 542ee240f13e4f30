#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/os/files.h"
#include "platform/os/linux/system_path.h"
#include "platform/os/os_error.h"

namespace kg::os {
namespace {

// The content of the open file, read until its end, when it is a regular file of at most
// `most_bytes`. The size it reports only tells a file that is too large at once: the files of
// /proc report none, and a file may grow while it is read.
Result<std::string> read_regular_file(int fd, std::size_t most_bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return fail(last_os_error_text());
  if (!S_ISREG(info.st_mode))
    return fail(os_error_text(EINVAL));
  if (static_cast<std::uintmax_t>(info.st_size) > most_bytes)
    return fail(os_error_text(EFBIG));
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  std::array<char, 16384> chunk{};
  for (;;) {
    const ssize_t count = ::read(fd, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return fail(last_os_error_text());
    if (count == 0)
      return content;
    if (static_cast<std::size_t>(count) > most_bytes - content.size())
      return fail(os_error_text(EFBIG));
    content.append(chunk.data(), static_cast<std::size_t>(count));
  }
}

}  // namespace

Result<EntryKind> entry_kind(const std::string& path) {
  if (!fits_system_call(path))
    return invalid_argument();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return fail(last_os_error_text());
  if (S_ISDIR(info.st_mode))
    return EntryKind::directory;
  if (S_ISREG(info.st_mode))
    return EntryKind::file;
  return EntryKind::other;
}

Status create_empty_file(const std::string& path) {
  if (!fits_system_call(path))
    return invalid_argument();
  // O_NOFOLLOW: a link planted at the name must not let us truncate the file it points to.
  // O_NONBLOCK: a named pipe planted there that nobody reads fails at once (ENXIO) instead of
  // waiting for a reader.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0)
    return fail(last_os_error_text());
  ::close(fd);
  return {};
}

Status remove_file(const std::string& path) {
  if (!fits_system_call(path))
    return invalid_argument();
  if (::unlink(path.c_str()) != 0)
    return fail(last_os_error_text());
  return {};
}

Result<std::uint64_t> free_space_for_caller(const std::string& path) {
  if (!fits_system_call(path))
    return invalid_argument();
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0)
    return fail(last_os_error_text());
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

Result<std::string> read_whole_file(const std::string& path, std::size_t most_bytes) {
  if (!fits_system_call(path))
    return invalid_argument();
  // O_NONBLOCK: a named pipe opens at once instead of waiting for a writer (and is then refused
  // below); a regular file reads the same with it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return fail(last_os_error_text());
  Result<std::string> content = read_regular_file(fd, most_bytes);
  ::close(fd);
  return content;
}

}  // namespace kg::os
