// Semantic versions: "major.minor.patch", then an optional pre-release after "-" and optional
// build metadata after "+", each a list of dot-separated identifiers of ASCII letters, digits and
// hyphens. Numbers and numeric pre-release identifiers carry no leading zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace kg::shell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  bool operator==(const SemanticVersion&) const = default;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace kg::shell
