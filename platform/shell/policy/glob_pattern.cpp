/*
 * Turns a pattern into tokens over code points and matches a text against them in one pass, going
 * back only to the last star. Pattern and text go through the same decoder, so a stray byte in one
 * matches only the same stray byte in the other. compile keeps the pattern's text for its messages
 * and text(), and merges a run of stars into one token.
 */
#include "platform/shell/policy/glob_pattern.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kg::shell {
namespace {

// Bytes that are not well-formed UTF-8 map to code points above the Unicode range, one per byte,
// so they still compare equal only to themselves.
constexpr char32_t kStrayByteBase = 0x110000;

// The lead byte gives the length: bytes C3 A9 have lead >> 5 == 6, so two bytes, c = 0x03, then
// (0x03 << 6) | 0x29 = 0xE9. A truncated, overlong, surrogate or out-of-range sequence emits only
// its lead byte as a stray code point and decoding resumes at the next byte.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    bool well_formed = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; well_formed && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      well_formed = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // The smallest code point each length may encode, so an overlong form such as C0 80, which
    // decodes to 0, is refused.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (well_formed && (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
      well_formed = false;
    }
    if (!well_formed) {
      out.push_back(kStrayByteBase + lead);
      ++i;
    } else {
      out.push_back(c);
      i += length;
    }
  }
  return out;
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  GlobPattern compiled;
  compiled.text_ = std::string(pattern);
  const std::u32string p = code_points(pattern);
  std::size_t i = 0;
  while (i < p.size()) {
    Token token;
    const char32_t c = p[i++];
    if (c == U'*') {
      token.kind = Token::Kind::any_run;
    } else if (c == U'?') {
      token.kind = Token::Kind::any_one;
    } else if (c == U'\\') {
      if (i == p.size())
        return fail("glob pattern `" + compiled.text_ + "` ends with a backslash");
      token.kind = Token::Kind::literal;
      token.literal = p[i++];
    } else if (c == U'[') {
      token.kind = Token::Kind::set;
      // "[!" negates the set; a "]" first after "[" or "[!" is a member, so "[]a]" matches "]" or
      // "a".
      if (i < p.size() && p[i] == U'!') {
        token.negated = true;
        ++i;
      }
      const std::size_t first = i;
      while (i < p.size() && (p[i] != U']' || i == first)) {
        Range range{p[i], p[i]};
        // A "-" forms a range only between two members; before the closing "]" it is a member
        // itself, so "[a-]" matches "a" or "-".
        if (i + 2 < p.size() && p[i + 1] == U'-' && p[i + 2] != U']') {
          range.last = p[i + 2];
          i += 2;
        }
        token.ranges.push_back(range);
        ++i;
      }
      if (i == p.size())
        return fail("glob pattern `" + compiled.text_ + "` has a set without its closing `]`");
      ++i;
    } else {
      token.kind = Token::Kind::literal;
      token.literal = c;
    }
    // Adjacent stars match the same texts as one, so "a**b" keeps a single any_run.
    if (token.kind == Token::Kind::any_run && !compiled.tokens_.empty() &&
        compiled.tokens_.back().kind == Token::Kind::any_run) {
      continue;
    }
    compiled.tokens_.push_back(std::move(token));
  }
  return compiled;
}

bool GlobPattern::matches_one(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Token::Kind::literal:
      return token.literal == c;
    case Token::Kind::any_one:
      return true;
    case Token::Kind::set: {
      const bool in_set = std::any_of(token.ranges.begin(), token.ranges.end(),
                                      [c](Range r) { return r.first <= c && c <= r.last; });
      return in_set != token.negated;
    }
    // Stars are handled by matches before it calls here.
    case Token::Kind::any_run:
      return false;
  }
  return false;
}

// Every token but "*" takes exactly one character, so one way back to the last "*" is enough.
bool GlobPattern::matches(std::string_view text) const {
  const std::u32string t = code_points(text);
  std::size_t ti = 0;
  std::size_t pi = 0;
  std::size_t star = tokens_.size();
  std::size_t star_text = 0;
  // Trace "a*b" against "axb": "a" matches; the star is recorded at text position 1; "x" fails
  // "b", so the star takes one more character and matching resumes at position 2, where "b"
  // matches.
  while (ti < t.size()) {
    if (pi < tokens_.size() && tokens_[pi].kind == Token::Kind::any_run) {
      star = pi++;
      star_text = ti;
    } else if (pi < tokens_.size() && matches_one(tokens_[pi], t[ti])) {
      ++pi;
      ++ti;
    } else if (star != tokens_.size()) {
      pi = star + 1;
      ti = ++star_text;
    } else {
      return false;
    }
  }
  // Trailing stars match the empty rest, so "ab*" matches "ab".
  while (pi < tokens_.size() && tokens_[pi].kind == Token::Kind::any_run)
    ++pi;
  return pi == tokens_.size();
}

}  // namespace kg::shell
