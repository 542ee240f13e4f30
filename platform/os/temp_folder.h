// The user's temporary folder. Windows gives every user a private one; on Linux the layer makes
// its own: $TMPDIR (else /tmp) joined with "kesselgrint-<uid>", mode 0700, refused when it is a
// link, not a folder, or owned by another user. Nothing is created directly in a world-writable
// folder.
#pragma once

#include <string>

#include "platform/base/result.h"

namespace kg::os {

Result<std::string> user_temp_folder();

}  // namespace kg::os
