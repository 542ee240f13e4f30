#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/os/files.h"
#include "platform/os/linux/system_path.h"
#include "platform/os/os_error.h"

namespace kg::os {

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
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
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

Result<std::string> read_whole_file(const std::string& path) {
  if (!fits_system_call(path))
    return invalid_argument();
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return fail(last_os_error_text());
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad())
    return fail(last_os_error_text());
  return content.str();
}

}  // namespace kg::os
