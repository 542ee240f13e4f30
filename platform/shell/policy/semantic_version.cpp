/*
 * Parses a semantic version text into major, minor and patch numbers with optional pre-release and
 * build identifier lists. parse peels off build metadata after the first "+", then pre-release
 * after the first "-" in what remains, then splits the core at its first two dots;
 * parse_semantic_version prefixes any failure with the whole text.
 */
#include "platform/shell/policy/semantic_version.h"

#include <algorithm>
#include <charconv>

#include "platform/base/ascii.h"

namespace kg::shell {
namespace {

bool is_identifier_char(char c) {
  return ascii::is_alphanumeric(c) || c == '-';
}

bool is_number(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), ascii::is_digit);
}

// Empty, non-digit and leading-zero text is refused before converting, so from_chars fails only on
// a value above 2^64 - 1.
Result<std::uint64_t> number(std::string_view text, std::string_view what) {
  if (!is_number(text))
    return fail(std::string(what) + " is not a number");
  if (text.size() > 1 && text[0] == '0')
    return fail(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc())
    return fail(std::string(what) + " is too large");
  return value;
}

// Splits at every dot, so a leading, trailing or doubled dot yields an empty identifier and fails.
// Leading zeros are refused only in all-digit identifiers and only when asked, as for pre-release
// but not build metadata.
Result<std::vector<std::string>> identifiers(std::string_view text, std::string_view what,
                                             bool numbers_without_leading_zero) {
  std::vector<std::string> out;
  while (true) {
    const auto dot = text.find('.');
    const std::string_view identifier = text.substr(0, dot);
    if (identifier.empty())
      return fail(std::string(what) + " has an empty identifier");
    if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char))
      return fail(std::string(what) + " has a character other than a letter, digit or hyphen");
    if (numbers_without_leading_zero && is_number(identifier) && identifier.size() > 1 &&
        identifier[0] == '0') {
      return fail(std::string(what) + " has a number with a leading zero");
    }
    out.emplace_back(identifier);
    if (dot == std::string_view::npos)
      return out;
    text.remove_prefix(dot + 1);
  }
}

Result<SemanticVersion> parse(std::string_view text) {
  SemanticVersion version;
  // Build metadata is taken first because it may contain hyphens: in "1.0.0-rc.1+b-2" the "+"
  // split leaves "1.0.0-rc.1", whose first hyphen then starts the pre-release.
  const auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), "build metadata", false);
    if (!build)
      return fail(std::move(build).error());
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  const auto hyphen = text.find('-');
  if (hyphen != std::string_view::npos) {
    auto pre_release = identifiers(text.substr(hyphen + 1), "pre-release", true);
    if (!pre_release)
      return fail(std::move(pre_release).error());
    version.pre_release = std::move(*pre_release);
    text = text.substr(0, hyphen);
  }
  const auto first_dot = text.find('.');
  const auto second_dot =
      first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos)
    return fail("expected major.minor.patch");
  auto major = number(text.substr(0, first_dot), "major version");
  if (!major)
    return fail(std::move(major).error());
  auto minor = number(text.substr(first_dot + 1, second_dot - first_dot - 1), "minor version");
  if (!minor)
    return fail(std::move(minor).error());
  auto patch = number(text.substr(second_dot + 1), "patch version");
  if (!patch)
    return fail(std::move(patch).error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  auto version = parse(text);
  if (!version)
    return fail("invalid semantic version `" + std::string(text) + "`: " + version.error());
  return version;
}

}  // namespace kg::shell
