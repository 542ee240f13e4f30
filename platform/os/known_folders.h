// Folders the system names for the user.
#pragma once

#include <optional>
#include <string>

namespace kg::os {

// The user's Desktop folder; none when it cannot be told.
std::optional<std::string> desktop_folder();

}  // namespace kg::os
