// The ASCII form of a domain as URL hosts use it: lower-case ASCII text passes as it is, any
// other text goes through UTS #46 processing (non-transitional, joiner and bidi checks, no hyphen
// or length checks, no STD3 rules).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::url {

// `domain` is valid UTF-8. Fails for an invalid international name, an empty result, or a result
// that holds a character no domain may hold.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace kg::url
