// Addresses as the client hands them to libcurl and prints them in its error texts: in the form
// our WHATWG URL serializer writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kg::http {

// The serialized address; none when `text` is no valid absolute address.
std::optional<std::string> serialized_address(std::string_view text);

// The serialized address, or `text` itself when it is no valid address; as UTF-8, with every
// byte sequence that is not UTF-8 replaced by U+FFFD (a server's Location may hold any bytes).
std::string printable_address(std::string_view text);

}  // namespace kg::http
