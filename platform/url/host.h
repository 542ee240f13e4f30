// URL hosts: domains, IPv4 and IPv6 addresses and opaque hosts, parsed to their serialized text.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::url {

// Parses the host part of an address (valid UTF-8, still percent-encoded) and gives its
// serialization: a lower-case ASCII domain, an IPv4 address in dotted decimal, an IPv6 address
// in brackets in its shortest form, or (`opaque`, for schemes without host rules) the text with
// controls and non-ASCII characters percent-encoded.
Result<std::string> parse_host(std::string_view input, bool opaque);

}  // namespace kg::url
