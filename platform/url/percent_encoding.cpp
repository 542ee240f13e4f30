/*
 * Percent-encodes and decodes URL text using a table built at compile time. kSets holds, for each
 * byte value, one bit per EncodeSet, so needs_encoding is a single lookup. The string form of
 * append_encoded copies runs of plain bytes in one append. Decoding does not use the sets.
 */
#include "platform/url/percent_encoding.h"

#include <algorithm>
#include <array>

#include "platform/base/ascii.h"

namespace kg::url {
namespace {

constexpr std::uint8_t bit(EncodeSet set) {
  return static_cast<std::uint8_t>(set);
}

constexpr bool is_one_of(unsigned char c, std::string_view characters) {
  return characters.find(static_cast<char>(c)) != std::string_view::npos;
}

// For every byte, the sets that encode it.
constexpr std::array<std::uint8_t, 256> kSets = [] {
  std::array<std::uint8_t, 256> sets{};
  for (unsigned c = 0; c < 256; ++c) {
    const auto ch = static_cast<unsigned char>(c);
    // This also covers DEL and every byte of 0x80 or above, so multi-byte UTF-8 characters are
    // encoded byte by byte in every set.
    const bool c0 = c < 0x20 || c > 0x7E;
    const bool fragment = c0 || is_one_of(ch, " \"<>`");
    // The query set is built from the C0 set rather than the fragment set, so '`' stays plain in
    // queries.
    const bool query = c0 || is_one_of(ch, " \"#<>");
    const bool special_query = query || ch == '\'';
    const bool path = query || is_one_of(ch, "?^`{}");
    const bool userinfo = path || is_one_of(ch, "/:;=@[\\]^|");
    sets[c] = static_cast<std::uint8_t>(
        (c0 ? bit(EncodeSet::c0_control) : 0) | (fragment ? bit(EncodeSet::fragment) : 0) |
        (query ? bit(EncodeSet::query) : 0) | (special_query ? bit(EncodeSet::special_query) : 0) |
        (path ? bit(EncodeSet::path) : 0) | (userinfo ? bit(EncodeSet::userinfo) : 0));
  }
  return sets;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

bool needs_encoding(unsigned char byte, EncodeSet set) {
  return (kSets[byte] & bit(set)) != 0;
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (needs_encoding(byte, set)) {
    // Upper-case hex is taken from the high and low nibble, so a space becomes %20.
    const char encoded[3] = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    out.append(encoded, 3);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  while (!bytes.empty()) {
    const auto plain = static_cast<std::size_t>(
        std::find_if(bytes.begin(), bytes.end(),
                     [&](char c) { return needs_encoding(static_cast<unsigned char>(c), set); }) -
        bytes.begin());
    out.append(bytes.substr(0, plain));
    // Returns once no byte needs encoding; otherwise it encodes that one byte and continues after
    // it.
    if (plain == bytes.size())
      return;
    append_encoded(out, static_cast<unsigned char>(bytes[plain]), set);
    bytes.remove_prefix(plain + 1);
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two more bytes after it, so "%4" at the end, or "%zz", is copied unchanged.
    const int high = text[i] == '%' && i + 2 < text.size() ? ascii::hex_value(text[i + 1]) : -1;
    const int low = high >= 0 ? ascii::hex_value(text[i + 2]) : -1;
    if (low >= 0) {
      out.push_back(static_cast<char>(high * 16 + low));
      // Skipping the two digits means decoded output is never decoded again: "%2541" becomes
      // "%41".
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace kg::url
