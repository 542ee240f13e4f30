// Percent-encoding and -decoding of URL text, byte by byte over UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kg::url {

// The percent-encode sets; each one holds the one before it, except that the fragment set and
// the query set differ by a few characters.
enum class EncodeSet : std::uint8_t {
  c0_control = 1 << 0,
  fragment = 1 << 1,
  query = 1 << 2,
  special_query = 1 << 3,
  path = 1 << 4,
  userinfo = 1 << 5,
};

// True when the byte is written as %XX in the given set. Bytes of non-ASCII characters always are.
bool needs_encoding(unsigned char byte, EncodeSet set);

// Appends the byte, percent-encoded (upper-case hex) when the set says so.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Replaces every %XX (two hex digits) with its byte; other text is kept as it is.
std::string percent_decode(std::string_view text);

}  // namespace kg::url
