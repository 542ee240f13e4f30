// The mount point of the file system that holds a path: where a folder lies when the system has
// no drive letters.
#pragma once

#include <string>

#include "platform/base/result.h"

namespace kg::os {

// The mount point under which the existing entry at `path` lies, links resolved first: a link
// in /home to a folder on /media/Games gives /media/Games.
Result<std::string> mount_point(const std::string& path);

}  // namespace kg::os
