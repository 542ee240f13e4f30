// UTF-8 and UTF-16 text helpers shared by the program and its platform layer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kg {

bool is_valid_utf8(std::string_view text);

// Where a text stops being UTF-8: the index of the first byte of the first ill-formed sequence,
// and that sequence's length (its maximal ill-formed subpart), or no length when the text ends
// inside an otherwise well-formed sequence.
struct Utf8Error {
  std::size_t index = 0;
  std::optional<std::size_t> length;
  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};
std::optional<Utf8Error> find_utf8_error(std::string_view text);

// Replaces every ill-formed UTF-8 sequence with U+FFFD (maximal subparts, as the Unicode standard
// recommends), so the result is always valid UTF-8.
std::string utf8_lossy(std::string_view bytes);

// Decodes UTF-16 little-endian bytes to UTF-8. An odd last byte is ignored; an unpaired surrogate
// becomes U+FFFD.
std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes);

// Encodes UTF-8 text as UTF-16 little-endian bytes (the text must be valid UTF-8).
std::string utf8_to_utf16le(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace kg
