// Who may change a file: its owner, and root.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

namespace kg::os {

// Whether what `info` describes belongs to another user than this process's and root.
inline bool of_another_user(const struct stat& info) {
  return info.st_uid != 0 && info.st_uid != ::geteuid();
}

}  // namespace kg::os
