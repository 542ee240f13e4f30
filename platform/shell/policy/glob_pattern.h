// Glob patterns over labels: compiled once, matched against a whole text, case-sensitively.
// "*" matches any run of characters (also none), "?" one character, "[abc]", "[a-z]" and "[!a-z]"
// one character of (or not of) a set; a backslash takes the next character literally. A "]" right
// after "[" or "[!" belongs to the set. Characters are UTF-8 code points; a byte that is not
// part of well-formed UTF-8 counts as one character of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace kg::shell {

class GlobPattern {
 public:
  // Fails for a set without its closing "]" and for a backslash at the end.
  static Result<GlobPattern> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind { literal, any_one, any_run, set } kind;
    char32_t literal = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };

  bool matches_one(const Token& token, char32_t c) const;

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace kg::shell
