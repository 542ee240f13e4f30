/*
 * Decodes strict Base64 by mapping each character through a 256-entry table to its six-bit value.
 * The full four-character groups before the last group each give three bytes. The last group is
 * handled on its own because only it may hold pads, and its unused low bits must be zero. Each
 * error is returned through fail, naming the offending byte and its offset.
 */
#include "platform/minisign/base64.h"

#include <array>
#include <string>

namespace kg::minisign {
namespace {

constexpr char kPad = '=';
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// Evaluated at compile time; every byte outside the 64-character alphabet, the pad included, maps
// to kNotInAlphabet.
constexpr std::array<std::uint8_t, 256> kSextets = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

std::uint8_t sextet(char c) {
  return kSextets[static_cast<unsigned char>(c)];
}

Failure<std::string> invalid_symbol(char c, std::size_t index) {
  return fail("Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
              std::to_string(index) + ".");
}

}  // namespace

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  const std::size_t length = text.size();
  // This check runs before any other, so "Zm9v\n" (length 5) reports the line feed, "Invalid
  // symbol 10, offset 4.", instead of a length error.
  if (length % 4 == 1 && text.back() != kPad && sextet(text.back()) == kNotInAlphabet) {
    return invalid_symbol(text.back(), length - 1);
  }
  // The last group is the final four characters, or what is left over past the last full four;
  // only it may hold pad characters.
  const std::size_t last_group = length == 0 ? 0 : (length - 1) / 4 * 4;

  // Reserves three bytes per full group plus room for a partial last group.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(length / 4 * 3 + 2);
  // For example, length 8 gives last_group 4, so "Zm9vYg==" decodes "Zm9v" here and "Yg==" below;
  // length 4 gives 0.
  for (std::size_t start = 0; start < last_group; start += 4) {
    std::uint32_t group = 0;
    for (std::size_t i = start; i < start + 4; ++i) {
      const std::uint8_t value = sextet(text[i]);
      if (value == kNotInAlphabet)
        return invalid_symbol(text[i], i);
      // Four sextets fill 24 bits, which are then split into three bytes, highest first.
      group = group << 6 | value;
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    bytes.push_back(static_cast<std::uint8_t>(group));
  }

  std::uint32_t group = 0;
  std::size_t symbols = 0;
  std::size_t pads = 0;
  std::size_t first_pad = 0;
  for (std::size_t i = last_group; i < length; ++i) {
    if (text[i] == kPad) {
      // A pad in the first two positions of the last group is refused; "Z===" fails at offset 1.
      if (i - last_group < 2)
        return invalid_symbol(kPad, i);
      if (pads++ == 0)
        first_pad = i;
      continue;
    }
    // A symbol after a pad makes the first pad the error.
    if (pads > 0)
      return invalid_symbol(kPad, first_pad);
    const std::uint8_t value = sextet(text[i]);
    if (value == kNotInAlphabet)
      return invalid_symbol(text[i], i);
    group = group << 6 | value;
    ++symbols;
  }
  if (symbols == 1)
    return fail("Invalid input length: " + std::to_string(length));
  // "Zg=" has 2 symbols and 1 pad, making 3, so it fails here; "Zg" fails the same way.
  if ((symbols + pads) % 4 != 0)
    return fail("Invalid padding");
  // Only the empty text arrives here with no symbols, since any nonempty text has a nonempty last
  // group.
  if (symbols == 0)
    return bytes;

  // Two symbols carry one byte and four spare bits, three carry two bytes and two spare bits.
  const std::size_t spare_bits = symbols * 6 % 8;
  // "Zh==" packs 25 and 33 into 1633, whose low four bits are 1, so it is refused; "Zg==" gives
  // 1600, whose low bits are 0, and shifting by 4 leaves 100, the byte 'f'.
  if ((group & ((1u << spare_bits) - 1)) != 0) {
    const std::size_t last_symbol = last_group + symbols - 1;
    return fail("Invalid last symbol " +
                std::to_string(static_cast<unsigned char>(text[last_symbol])) + ", offset " +
                std::to_string(last_symbol) + ".");
  }
  group >>= spare_bits;
  // Three symbols leave 16 bits after the shift, giving two bytes, highest first.
  for (std::size_t byte = symbols * 6 / 8; byte > 0; --byte) {
    bytes.push_back(static_cast<std::uint8_t>(group >> (8 * (byte - 1))));
  }
  return bytes;
}

}  // namespace kg::minisign
