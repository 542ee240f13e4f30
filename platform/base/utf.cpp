/*
 * Validates, repairs and converts UTF-8 and UTF-16LE text. find_utf8_error skips ASCII runs with
 * ascii::prefix_length, then checks each multibyte sequence with leading_sequence, which applies
 * the allowed byte range for each lead byte. utf8_lossy repeatedly finds the next error, copies
 * the good prefix, writes U+FFFD and skips the ill-formed subpart. The UTF-16 functions pair
 * surrogates on decoding and split code points above U+FFFF on encoding, and append_utf8 writes a
 * code point's UTF-8 bytes for both.
 */
#include "platform/base/utf.h"

#include "platform/base/ascii.h"

namespace kg {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The sequence at the start of a text: its length when it is well formed; otherwise 0, with the
// length of the maximal ill-formed subpart to replace, and whether the text ends inside it.
struct Sequence {
  std::size_t length = 0;
  // Defaults to 1, so an invalid lead byte, returned as {}, replaces that byte alone.
  std::size_t subpart = 1;
  bool truncated = false;
};

// s must not be empty: byte(0) is read at once, and find_utf8_error calls this only while index <
// size.
Sequence leading_sequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80)
    return {1};
  std::size_t length = 0;
  // These bounds apply to the second byte only; later continuation bytes always take 80..BF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 starts at A0 to exclude overlong forms, ED stops at 9F to exclude surrogates, and F0 and
    // F4 confine four-byte forms to U+10000..U+10FFFF.
    if (lead == 0xE0)
      low = 0xA0;
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    // C0, C1, F5..FF and bare continuation bytes 80..BF are never leads.
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // The text ended after i good bytes: "\xE2\x82" at the end gives {0, 2, true}.
    if (i >= s.size())
      return {0, i, true};
    const unsigned char c = byte(i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    // The subpart is the i bytes read so far: for E2 82 28, i is 2 when 28 fails, so E2 82 become
    // one U+FFFD.
    if (c < lo || c > hi)
      return {0, i};
  }
  return {length};
}

}  // namespace

// Writes 1 to 4 bytes by range; U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) {
  return !find_utf8_error(text);
}

std::optional<Utf8Error> find_utf8_error(std::string_view text) {
  std::size_t index = 0;
  while (true) {
    index += ascii::prefix_length(text.substr(index));
    if (index == text.size())
      return std::nullopt;
    const Sequence sequence = leading_sequence(text.substr(index));
    if (sequence.length == 0) {
      // A truncated sequence carries no length, since more bytes could still complete it.
      return Utf8Error{
          index, sequence.truncated ? std::nullopt : std::optional<std::size_t>(sequence.subpart)};
    }
    index += sequence.length;
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (true) {
    const std::optional<Utf8Error> error = find_utf8_error(bytes);
    if (!error) {
      out.append(bytes);
      return out;
    }
    out.append(bytes.substr(0, error->index));
    append_utf8(out, kReplacement);
    // A truncated error consumes the rest of the text, so a trailing "\xE2\x82" becomes a single
    // U+FFFD.
    bytes.remove_prefix(error->index + error->length.value_or(bytes.size() - error->index));
  }
}

std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  // The integer division drops an odd trailing byte.
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> char16_t {
    return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // A high surrogate pairs only with a following low one: D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    // Any surrogate reaching this point is unpaired and becomes U+FFFD.
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<char32_t>(u));
  }
  return out;
}

std::string utf8_to_utf16le(std::string_view text) {
  std::string out;
  const auto put = [&](char16_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t cp;
    std::size_t n;
    // The lead byte alone sets the sequence length, and continuation bytes are not checked, which
    // is why the input must be valid UTF-8.
    if (c < 0x80) {
      cp = c, n = 1;
    } else if (c < 0xE0) {
      cp = c & 0x1F, n = 2;
    } else if (c < 0xF0) {
      cp = c & 0x0F, n = 3;
    } else {
      cp = c & 0x07, n = 4;
    }
    for (std::size_t k = 1; k < n && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += n;
    // Code points above U+FFFF become a surrogate pair: 0x1F600 - 0x10000 = 0xF600, giving D800 +
    // 0x3D = D83D and DC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (cp >> 10)));
      put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace kg
