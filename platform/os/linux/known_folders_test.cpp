#include "platform/os/known_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bounded_child.h"
#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

TEST(KnownFolders, DesktopFromTheUserDirsFileElseHome) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("HOME", "/home/kg").set("XDG_CONFIG_HOME", dir.str());
  EXPECT_EQ(desktop_folder(), "/home/kg/Desktop");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/kg/Schreibtisch"},
      {"# comment\nXDG_DESKTOP_DIR=\"/srv/desk\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"relative\"\n", "/home/kg/Desktop"},
  };
  for (const auto& [file, desktop] : cases) {
    dir.write("user-dirs.dirs", file);
    EXPECT_EQ(desktop_folder(), desktop) << file;
  }
  env.set("HOME", std::nullopt).set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(desktop_folder(), std::nullopt);
}

// A named pipe at the file's name would keep the lookup waiting for a writer for ever, a link to
// /dev/zero would fill the memory with one line: the lookup passes over both at once, and its
// peak resident memory grows by 16 MiB at most. It runs in a child with a time limit and 512 MiB
// of room.
TEST(KnownFolders, DesktopLookupPassesOverSpecialFiles) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("HOME", "/home/kg").set("XDG_CONFIG_HOME", dir.str());
  const std::filesystem::path file = dir.path() / "user-dirs.dirs";
  const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
      {"a named pipe", [&] { return ::mkfifo(file.c_str(), 0600) == 0; }},
      {"a link to /dev/zero", [&] { return ::symlink("/dev/zero", file.c_str()) == 0; }},
  };
  for (const auto& [what, make] : cases) {
    std::filesystem::remove(file);
    ASSERT_TRUE(make()) << what;
    const int code = testing::run_in_capped_child(
        [] {
          std::optional<std::string> desktop;
          const long grown = testing::peak_memory_growth_kib([&] { desktop = desktop_folder(); });
          return desktop == "/home/kg/Desktop" && grown >= 0 && grown <= (16 << 10) ? 0 : 1;
        },
        std::size_t{512} << 20);
    EXPECT_EQ(code, 0) << what << ": " << testing::child_end_text(code);
  }
}

}  // namespace
}  // namespace kg::os
