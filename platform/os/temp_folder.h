// The user's own temporary folder. Windows gives every user a private one; elsewhere the layer
// keeps a private folder of the user's own inside the shared temporary folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::os {

// The folder, created on first use. Refused (with the OS error text) when the name is taken by
// something that is not a folder of this user's own.
Result<std::string> user_temp_folder();

// The folder `name` in `parent`, made private to the user (mode 0700) and created when missing.
// Refused as above when the name is taken by a link, by something that is not a folder or by
// another user's folder.
Result<std::string> user_private_folder(const std::string& parent, std::string_view name);

// The folder for claims that must bind every copy of the program that the user runs, whatever
// its temporary folder. Refused as above.
Result<std::string> user_lock_folder();

}  // namespace kg::os
