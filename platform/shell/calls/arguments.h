// Decoding of a page call's named arguments, with the texts the page receives on a mismatch:
// "invalid args `{key}` for command `{command}`: {detail}".
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/shell/calls/page_call.h"

namespace kg::shell {

Result<std::string> string_argument(const PageCall& call, std::string_view key);
Result<bool> bool_argument(const PageCall& call, std::string_view key);

// How the JSON reader names a value it did not expect: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace kg::shell
