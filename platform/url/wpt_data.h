// Reading the web-platform-tests URL data (urltestdata.json, toascii.json, IdnaTestV2.json) for
// the conformance test and the benchmark.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kg::url::wpt {

// Parses one data file. Its strings are JavaScript strings, some with unpaired surrogates; a
// browser hands those to the parser as U+FFFD, and so does this reader. None when the file
// cannot be read.
std::optional<nlohmann::json> read_data(const std::string& path);

// The address through which the host tests run a host: "https://{host}/x". With
// `encode_delimiters`, the characters that would end the host (: / ? # \) are percent-encoded.
std::string host_test_address(std::string_view host, bool encode_delimiters);

}  // namespace kg::url::wpt
