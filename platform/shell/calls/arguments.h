// Decoding of the named arguments of a page call or of a plugin operation, with the texts the
// page receives on a mismatch: "invalid args `{key}` for command `{command}`: {detail}", where a
// plugin operation stands for the command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/shell/calls/page_call.h"

namespace kg::shell {

Result<std::string> string_argument(const PageCall& call, std::string_view key);
Result<bool> bool_argument(const PageCall& call, std::string_view key);

// The arguments `args` of the plugin operation `operation` ("listen").
Result<std::string> string_argument(const nlohmann::json& args, std::string_view operation,
                                    std::string_view key);
Result<std::uint64_t> unsigned_argument(const nlohmann::json& args, std::string_view operation,
                                        std::string_view key);

// How the JSON reader names a value it did not expect: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace kg::shell
