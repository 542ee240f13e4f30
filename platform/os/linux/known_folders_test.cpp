#include "platform/os/known_folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace
}  // namespace kg::os
