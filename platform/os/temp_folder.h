// The user's own temporary folder. Windows gives every user a private one; elsewhere the layer
// keeps a private folder of the user's own inside the shared temporary folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::os {

// The folder, created on first use. When its name is taken by something that is not a folder of
// this user's own, or what is there keeps changing, a private folder with a fresh name beside
// it, the same one for the rest of the process. Errors: the OS text of a step that failed (a
// missing or unwritable $TMPDIR).
Result<std::string> user_temp_folder();

// The folder `name` in `parent`, made private to the user (mode 0700) and created when missing.
// Refused as above when the name is taken by a link, by something that is not a folder or by
// another user's folder.
Result<std::string> user_private_folder(const std::string& parent, std::string_view name);

// The folder for claims that must bind every copy of the program that the user runs, whatever
// its temporary folder: in the user's runtime folder, else in the user's cache folder. Refused
// as user_private_folder is.
Result<std::string> user_lock_folder();

}  // namespace kg::os
