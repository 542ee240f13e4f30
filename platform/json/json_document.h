// The one reading of a JSON document in the program, for every text that comes from outside (the
// game list, the release manifest, the page's messages): a JSON text as RFC 8259 has it, one value
// with nothing before or after it but white space.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kg {

inline constexpr std::size_t kAnyJsonDepth = std::numeric_limits<std::size_t>::max();

// The value of `text` read as one JSON document, or none when `text` is not one: a byte-order mark
// before the value, a NUL anywhere or anything but white space after the value makes it no
// document. None as well when arrays and objects nest deeper than `max_depth`, the outermost
// counted.
std::optional<nlohmann::json> parse_json_document(std::string_view text,
                                                  std::size_t max_depth = kAnyJsonDepth);

}  // namespace kg
