#include "platform/url/wpt_data.h"

#include <fstream>
#include <iterator>

#include "platform/base/ascii.h"

namespace kg::url::wpt {
namespace {

// The UTF-16 code unit of the \uXXXX escape at `at`, or -1 when there is none.
int escaped_unit(std::string_view text, std::size_t at) {
  // An escape needs six characters: the backslash, 'u' and four hex digits. Any shorter or
  // different sequence returns -1.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
    return -1;
  int value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = ascii::hex_value(text[i]);
    if (digit < 0)
      return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::optional<nlohmann::json> read_data(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  const std::string raw((std::istreambuf_iterator<char>(in)), {});
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    // Ordinary characters pass through one at a time. Only a backslash can start something that
    // needs rewriting.
    if (raw[i] != '\\') {
      text.push_back(raw[i++]);
      continue;
    }
    const int unit = escaped_unit(raw, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      text.append(raw, i, 2);
      i += 2;
      continue;
    }
    // For the last escape in the text, or one not followed by another escape, this is -1, so the
    // pair test below fails.
    const int low = escaped_unit(raw, i + 6);
    if (unit <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
      text.append(raw, i, 12);
      i += 12;
    } else {
      text.append("\\uFFFD");
      i += 6;
    }
  }
  // A malformed file makes nlohmann::json::parse throw. Only a file that cannot be opened gives
  // nullopt.
  return nlohmann::json::parse(text);
}

std::string host_test_address(std::string_view host, bool encode_delimiters) {
  std::string address = "https://";
  for (const char c : host) {
    if (encode_delimiters && std::string_view(":/?#\\").find(c) != std::string_view::npos) {
      constexpr char kHex[] = "0123456789ABCDEF";
      address.push_back('%');
      // The high and low halves of the byte each index kHex. For example, ':' (0x3A) becomes "%3A"
      // and '/' (0x2F) becomes "%2F".
      address.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
      address.push_back(kHex[c & 0xF]);
    } else {
      address.push_back(c);
    }
  }
  address += "/x";
  return address;
}

}  // namespace kg::url::wpt
