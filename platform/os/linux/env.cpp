// Environment on Linux. LOCALAPPDATA is supplied, when unset, as the XDG data folder
// ($XDG_DATA_HOME, else ~/.local/share), the per-user home of application data.
#include <cstdlib>

#include "platform/base/utf.h"
#include "platform/os/env.h"

namespace kg::os {
namespace {

std::optional<std::string> raw_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

std::optional<std::string> local_app_data_stand_in() {
  if (auto data_home = raw_env("XDG_DATA_HOME"); data_home && data_home->starts_with('/')) {
    return data_home;
  }
  if (auto home = raw_env("HOME"); home && !home->empty())
    return *home + "/.local/share";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> env_var(std::string_view name) {
  std::optional<std::string> value = raw_env(std::string(name));
  if (!value && name == "LOCALAPPDATA")
    value = local_app_data_stand_in();
  if (!value || !is_valid_utf8(*value))
    return std::nullopt;
  return value;
}

// /opt holds add-on software for every user, as C:\Users\Public serves on Windows; /var/lib
// holds machine-wide program data, as C:\ProgramData does.
std::string_view local_app_data_fallback() {
  return "/opt";
}
std::string_view program_data_fallback() {
  return "/var/lib";
}

}  // namespace kg::os
