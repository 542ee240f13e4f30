// Locale-independent Unicode case mapping (full mappings, the root locale's rules).
#pragma once

#include <string>
#include <string_view>

namespace kg {

std::string to_lower(std::string_view utf8);
std::string to_upper(std::string_view utf8);

}  // namespace kg
