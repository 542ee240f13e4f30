// Decoding the arguments of the shell's plugin operations, with the texts the page receives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/shell/calls/plugin.h"

namespace kg::shell {

Result<std::string> text_argument(const PluginCall& call, std::string_view operation,
                                  std::string_view key);
Result<std::uint64_t> id_argument(const PluginCall& call, std::string_view operation,
                                  std::string_view key);

}  // namespace kg::shell
