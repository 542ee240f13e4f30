/*
 * Fills the caller's buffer from the kernel's random source with getrandom, calling again until
 * every byte is filled.
 */
#include "platform/os/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/os/os_error.h"

namespace kg::os {

Status fill_random_bytes(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // A call interrupted by a signal is simply made again.
      if (errno == EINTR)
        continue;
      return fail(os_error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace kg::os
