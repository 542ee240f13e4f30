// Error texts on Linux: strerror's message and the errno value.
#include <cerrno>
#include <cstring>

#include "platform/os/os_error.h"

namespace kg::os {

std::string os_error_text(int code) {
  char buffer[256];
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() {
  return os_error_text(errno);
}

}  // namespace kg::os
