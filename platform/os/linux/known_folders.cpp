// The Desktop on Linux is the XDG user directory DESKTOP: the XDG_DESKTOP_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), whose value is "$HOME/..." or
// an absolute path; without one it is ~/Desktop.
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/os/known_folders.h"
#include "platform/os/path_text.h"

namespace kg::os {
namespace {

std::optional<std::string> user_dirs_file(const std::string& home) {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
    return join_path(config, "user-dirs.dirs");
  if (home.empty())
    return std::nullopt;
  return join_path(join_path(home, ".config"), "user-dirs.dirs");
}

// The value of `XDG_DESKTOP_DIR="..."`, with "$HOME" expanded; none when the line is absent or
// its value is neither absolute nor under $HOME.
std::optional<std::string> desktop_from_user_dirs(const std::string& file,
                                                  const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    constexpr std::string_view kPrefix = "XDG_DESKTOP_DIR=\"";
    if (!line.starts_with(kPrefix) || !line.ends_with('"'))
      continue;
    const std::string value = line.substr(kPrefix.size(), line.size() - kPrefix.size() - 1);
    if (value.starts_with("$HOME/") && !home.empty()) {
      found = home + value.substr(5);
    } else if (value.starts_with('/')) {
      found = value;
    }
  }
  return found;
}

}  // namespace

std::optional<std::string> desktop_folder() {
  const char* home_env = std::getenv("HOME");
  const std::string home = home_env != nullptr ? home_env : "";
  if (std::optional<std::string> file = user_dirs_file(home)) {
    if (std::optional<std::string> desktop = desktop_from_user_dirs(*file, home))
      return desktop;
  }
  if (home.empty())
    return std::nullopt;
  return join_path(home, "Desktop");
}

}  // namespace kg::os
