#include "platform/os/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/os_error.h"
#include "platform/os/path_text.h"

namespace kg::os {

Result<std::string> user_temp_folder() {
  const char* base = std::getenv("TMPDIR");
  const std::string parent = base != nullptr && base[0] == '/' ? base : "/tmp";
  const uid_t uid = getuid();
  const std::string folder = join_path(parent, "kesselgrint-" + std::to_string(uid));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(last_os_error_text());
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0)
    return fail(last_os_error_text());
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid)
    return fail(folder + " is not a folder of this user's own");
  // An existing folder of ours that others may enter is closed to them.
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
    return fail(last_os_error_text());
  return folder;
}

}  // namespace kg::os
