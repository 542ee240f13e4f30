/*
 * Makes the per-process invoke key by drawing 16 random bytes and writing them as Z85 text.
 */
#include "platform/shell/bridge/invoke_key.h"

#include <array>

#include "platform/os/random_bytes.h"

namespace kg::shell {

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  // Each 4 bytes, read big-endian, form one value; bytes past the last whole group are skipped, so
  // 16 bytes give 20 characters.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Digits fill from the right, most significant first; five base-85 digits cover any 32-bit
    // value.
    for (int j = 4; j >= 0; --j) {
      group[j] = kAlphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

Result<std::string> new_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (Status filled = os::fill_random_bytes(bytes); !filled)
    return fail(std::move(filled).error());
  return z85_encode(bytes);
}

}  // namespace kg::shell
