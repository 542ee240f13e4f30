// Opens one of the maker's pages in the user's browser; every other address is refused.
#pragma once

#include <string>

#include "platform/base/result.h"

namespace kg::setup {

inline constexpr std::string_view kUnsupportedAddress = "unsupported address";

Status open_maker_page(const std::string& url);

}  // namespace kg::setup
