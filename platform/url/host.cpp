/*
 * Parses a URL host in one of three ways chosen by parse_host. Bracketed text goes through
 * parse_ipv6_pieces and serialize_ipv6, and opaque hosts are only checked and percent-encoded. Any
 * other text is percent-decoded, converted by domain_to_ascii and, when ends_in_number finds a
 * numeric last label, parsed again by parse_ipv4.
 */
#include "platform/url/host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/base/ascii.h"
#include "platform/base/utf.h"
#include "platform/url/domain_to_ascii.h"
#include "platform/url/percent_encoding.h"

namespace kg::url {
namespace {

constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";

// One part of an IPv4 address: decimal, octal after a leading 0, hex after 0x. Values beyond
// 2^32 stay at 2^32 + 1, which every caller refuses alike.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  unsigned radix = 10;
  // "0x7f" reads as hex 127, "010" as octal 8, and "0" stays decimal; a bare "0x" leaves no digits
  // and reads as 0.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t kTooBig = (std::uint64_t{1} << 32) + 1;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = ascii::hex_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix)
      return std::nullopt;
    // The clamp keeps value * 16 far below 2^64, so long digit runs cannot wrap.
    value = std::min(value * radix + static_cast<unsigned>(digit), kTooBig);
  }
  return value;
}

// True when the last label (a final empty one aside) is a number, so the host must be an IPv4
// address.
bool ends_in_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
    if (domain.empty())
      return false;
  }
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), ascii::is_digit))
    return true;
  // This also catches hex and octal forms such as "0x1"; "09" counts as numeric through the
  // all-digits test and is refused later by parse_ipv4.
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view text) {
  if (!text.empty() && text.back() == '.' && text.size() > 1)
    text.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    if (count == numbers.size())
      return fail(std::string(kInvalidIpv4));
    const auto number = parse_ipv4_number(text.substr(0, dot));
    if (!number)
      return fail(std::string(kInvalidIpv4));
    numbers[count++] = *number;
    if (dot == std::string_view::npos)
      break;
    text.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255)
      return fail(std::string(kInvalidIpv4));
  }
  const std::uint64_t last = numbers[count - 1];
  // The last part fills all the bytes the others leave: with one part it must be below 2^32, with
  // four below 2^8. For "1.2.3", count is 3 and last is 3 < 2^16, which yields 1.2.0.3.
  if (last >= (std::uint64_t{1} << (8 * (5 - count))))
    return fail(std::string(kInvalidIpv4));
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i)
    address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0)
      out.push_back('.');
  }
  return out;
}

using Ipv6Pieces = std::array<std::uint16_t, 8>;

std::optional<Ipv6Pieces> parse_ipv6_pieces(std::string_view text) {
  Ipv6Pieces pieces{};
  std::size_t index = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':')
      return std::nullopt;
    p += 2;
    compress = ++index;
  }
  while (p < text.size()) {
    if (index == 8)
      return std::nullopt;
    if (at(p) == ':') {
      if (compress)
        return std::nullopt;
      ++p;
      // The piece at index - 1 is never written afterwards, so "::" always stands for at least one
      // zero piece; "1:2:3:4:5:6:7::" ends in 0.
      compress = ++index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < text.size() && ascii::hex_value(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(ascii::hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0 || index > 6)
        return std::nullopt;
      // Rewinds over the hex digits just read so they are read again as the first decimal number.
      // The index > 6 check refuses an address when fewer than two pieces remain.
      p -= length;
      int numbers_seen = 0;
      while (p < text.size()) {
        if (numbers_seen > 0) {
          if (at(p) != '.' || numbers_seen >= 4)
            return std::nullopt;
          ++p;
        }
        if (!ascii::is_digit(at(p)))
          return std::nullopt;
        int part = -1;
        while (ascii::is_digit(at(p))) {
          const int digit = at(p) - '0';
          // A digit after a leading 0 fails, so "01" is refused; each number must stay within 0 to
          // 255.
          if (part == 0)
            return std::nullopt;
          part = part < 0 ? digit : part * 10 + digit;
          if (part > 255)
            return std::nullopt;
          ++p;
        }
        // Two numbers make one piece: "1.2" gives 1 * 0x100 + 2 = 0x102.
        pieces[index] = static_cast<std::uint16_t>(pieces[index] * 0x100 + part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++index;
      }
      if (numbers_seen != 4)
        return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (p == text.size())
        return std::nullopt;
    } else if (p < text.size()) {
      return std::nullopt;
    }
    pieces[index++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces written after the compression point to the end. For "1::2", compress is 2
    // and index is 3, so one swap moves pieces[2] to pieces[7], giving 1,0,0,0,0,0,0,2.
    std::size_t swaps = index - *compress;
    index = 7;
    while (index != 0 && swaps > 0) {
      std::swap(pieces[index], pieces[*compress + swaps - 1]);
      --index;
      --swaps;
    }
  } else if (index != 8) {
    return std::nullopt;
  }
  return pieces;
}

// Bracketed, lower-case hex, the first longest run of two or more zero pieces written as "::".
std::string serialize_ipv6(const Ipv6Pieces& pieces) {
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict > means only runs of two or more zeros compress, and the earliest
  // of equally long runs wins.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && pieces[i + run] == 0)
      ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  std::string out = "[";
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // A run at index 0 needs both colons, while elsewhere the previous piece already wrote one.
      // All zeros serialize as "[::]", and 1,0,0,0,0,0,0,2 as "[1::2]".
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    const unsigned piece = pieces[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // Leading zero digits are dropped, but a zero piece still writes "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7)
      out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// The host text as a domain: percent-decoded, with ill-formed UTF-8 as U+FFFD. `storage` holds it
// when that changed the text; without a "%" the text stays as it is, valid UTF-8 already.
std::string_view decode_domain(std::string_view input, std::string& storage) {
  if (input.find('%') == std::string_view::npos)
    return input;
  // Decoding may yield bytes that are not UTF-8, such as "%FF"; those are replaced before
  // domain_to_ascii, which requires valid UTF-8.
  storage = percent_decode(input);
  if (!is_valid_utf8(storage))
    storage = utf8_lossy(storage);
  return storage;
}

bool is_forbidden_in_host(char c) {
  // The explicit length keeps the leading NUL, which converting the literal without a length would
  // cut off.
  constexpr std::string_view kForbidden = std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17);
  return kForbidden.find(c) != std::string_view::npos;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']')
      return fail(std::string(kInvalidIpv6));
    const auto pieces = parse_ipv6_pieces(input.substr(1, input.size() - 2));
    if (!pieces)
      return fail(std::string(kInvalidIpv6));
    return serialize_ipv6(*pieces);
  }
  if (opaque) {
    // Opaque hosts allow '%' and non-ASCII text, unlike domains, and are never read as IPv4
    // addresses.
    if (std::any_of(input.begin(), input.end(), is_forbidden_in_host))
      return fail(std::string("invalid domain character"));
    std::string out;
    append_encoded(out, input, EncodeSet::c0_control);
    return out;
  }
  std::string storage;
  auto domain = domain_to_ascii(decode_domain(input, storage));
  if (!domain)
    return domain;
  if (ends_in_number(*domain))
    return parse_ipv4(*domain);
  return domain;
}

}  // namespace kg::url
