// Strict standard Base64 (RFC 4648 alphabet, "=" padding, canonical form only).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace kg::minisign {

// Decodes `text`, accepting only the canonical encoding: characters of the alphabet, the last
// group filled up to four with pad characters, zero bits past the last decoded byte, no white
// space. The error is the first problem from the start of the text, except that a single
// character left over at the end that is neither of the alphabet nor a pad (a trailing line
// feed, say) is reported first:
//   "Invalid symbol {byte}, offset {index}."      a character that may not stand where it does
//   "Invalid input length: {length}"              the last group holds one character
//   "Invalid padding"                             the last group does not make four
//   "Invalid last symbol {byte}, offset {index}." bits set past the last decoded byte
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace kg::minisign
