// $TMPDIR (else /tmp) joined with "kesselgrint-<uid>", mode 0700. Nothing is ever created
// directly in the world-writable folder: a link or another user's folder at the name is refused,
// so no other user can plant or read files in it.
//
// Claims that must bind all of the user's copies cannot live there, since TMPDIR may differ from
// one copy to the next. They live in "kesselgrint" in $XDG_RUNTIME_DIR, the user's own runtime
// folder that the session manager makes for every session of the user alike (owned by the user,
// mode 0700, emptied when the user's last session ends), and without one in the user's private
// folder in /tmp itself, which no TMPDIR moves.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/os_error.h"
#include "platform/os/path_text.h"
#include "platform/os/temp_folder.h"

namespace kg::os {
namespace {

constexpr std::string_view kSystemTempFolder = "/tmp";

std::string absolute_env_folder(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

std::string user_folder_name() {
  return "kesselgrint-" + std::to_string(::geteuid());
}

}  // namespace

Result<std::string> user_private_folder(const std::string& parent, std::string_view name) {
  const uid_t uid = ::geteuid();
  const std::string folder = join_path(parent, name);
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

Result<std::string> user_temp_folder() {
  const std::string tmpdir = absolute_env_folder("TMPDIR");
  return user_private_folder(tmpdir.empty() ? std::string(kSystemTempFolder) : tmpdir,
                             user_folder_name());
}

Result<std::string> user_lock_folder() {
  const std::string runtime_dir = absolute_env_folder("XDG_RUNTIME_DIR");
  if (!runtime_dir.empty()) {
    if (Result<std::string> folder = user_private_folder(runtime_dir, "kesselgrint"))
      return folder;
  }
  return user_private_folder(std::string(kSystemTempFolder), user_folder_name());
}

}  // namespace kg::os
