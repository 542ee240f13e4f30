// Environment variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kg::os {

// The variable's value as UTF-8 text; none when it is unset or not valid Unicode.
// LOCALAPPDATA, which every Windows user session has, is supplied when unset from the host's
// per-user data folder.
std::optional<std::string> env_var(std::string_view name);

// Built-in folders used when LOCALAPPDATA or ProgramData cannot be read.
std::string_view local_app_data_fallback();
std::string_view program_data_fallback();

}  // namespace kg::os
