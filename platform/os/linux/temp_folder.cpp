// $TMPDIR (else /tmp) joined with "kesselgrint-<uid>", mode 0700. Nothing is ever created
// directly in the world-writable folder: a link or another user's folder at the name is refused,
// so no other user can plant or read files in it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/os_error.h"
#include "platform/os/path_text.h"
#include "platform/os/temp_folder.h"

namespace kg::os {

Result<std::string> user_temp_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  const uid_t uid = ::geteuid();
  const std::string folder = join_path(base, "kesselgrint-" + std::to_string(uid));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(last_os_error_text());
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return fail(last_os_error_text());
  if (!S_ISDIR(info.st_mode))
    return fail(os_error_text(ENOTDIR));
  if (info.st_uid != uid)
    return fail(os_error_text(EACCES));
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    return fail(last_os_error_text());
  return folder;
}

}  // namespace kg::os
