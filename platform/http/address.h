// Addresses as the client prints them in its error texts.
#pragma once

#include <string>
#include <string_view>

namespace kg::http {

std::string printable_address(std::string_view url);

}  // namespace kg::http
