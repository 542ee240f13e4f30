// Opens one of the maker's pages in the user's browser; every other address is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::setup {

inline constexpr std::string_view kUnsupportedAddress = "unsupported address";

// Accepts only an absolute https address on the maker's host, without a port other than 443,
// whose serialization holds no comma or quotation mark; hands that serialization to the
// browser opener and does not wait for it. Refusals answer "unsupported address"; a failed
// start answers the process-start error text.
Status open_maker_page(const std::string& url);

}  // namespace kg::setup
