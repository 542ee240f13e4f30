// The Desktop on Linux is the XDG user directory DESKTOP: the XDG_DESKTOP_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), whose value is "$HOME/..." or
// an absolute path; without one it is ~/Desktop. The file is read as files.h reads a file whole:
// a named pipe or a device there is passed over at once.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/os/files.h"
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

// The file holds a line for each of a few folders: one past this is not read.
constexpr std::size_t kMostUserDirsBytes = std::size_t{1} << 20;

// The value of `XDG_DESKTOP_DIR="..."`, with "$HOME" expanded; none when the file cannot be read
// or the line is absent or its value is neither absolute nor under $HOME.
std::optional<std::string> desktop_from_user_dirs(const std::string& file,
                                                  const std::string& home) {
  const Result<std::string> text = read_whole_file(file, kMostUserDirsBytes);
  if (!text)
    return std::nullopt;
  std::optional<std::string> found;
  for (std::string_view rest = *text; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    constexpr std::string_view kPrefix = "XDG_DESKTOP_DIR=\"";
    if (!line.starts_with(kPrefix) || !line.ends_with('"'))
      continue;
    const std::string_view value = line.substr(kPrefix.size(), line.size() - kPrefix.size() - 1);
    if (value.starts_with("$HOME/") && !home.empty()) {
      found = home + std::string(value.substr(5));
    } else if (value.starts_with('/')) {
      found = std::string(value);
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
