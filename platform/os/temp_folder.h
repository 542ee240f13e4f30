// The user's own temporary folder. Windows gives every user a private one; elsewhere the layer
// keeps a private folder of the user's own inside the shared temporary folder.
#pragma once

#include <string>

#include "platform/base/result.h"

namespace kg::os {

// The folder, created on first use. Refused (with the OS error text) when the name is taken by
// something that is not a folder of this user's own.
Result<std::string> user_temp_folder();

}  // namespace kg::os
