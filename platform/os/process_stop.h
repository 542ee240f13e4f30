// Stopping running programs by name.
#pragma once

#include <string_view>

namespace kg::os {

// Ends at once every process of the user's that runs the program file named `name`, the whole
// name (the equivalent of "taskkill /IM name /F"), and waits until the request has been made.
// What happens is not reported.
void kill_processes_named(std::string_view name);

}  // namespace kg::os
