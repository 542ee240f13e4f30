// Operating-system error texts: "{message} (os error {code})".
#pragma once

#include <string>

namespace kg::os {

std::string os_error_text(int code);
// The text of the calling thread's last error.
std::string last_os_error_text();

}  // namespace kg::os
