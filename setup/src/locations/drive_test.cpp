#include "setup/src/locations/drive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/mount_point.h"
#include "tests/support/temp_dir.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;

TEST(DrivePrefix, FirstTwoCharactersUpperCased) {
  EXPECT_EQ(drive_prefix("C:\\Users\\x"), "C:");
  EXPECT_EQ(drive_prefix("d:\\Games"), "D:");
  EXPECT_EQ(drive_prefix("\\\\server\\share"), "\\\\");
  EXPECT_EQ(drive_prefix("\xC3\xA9t\xC3\xA9"), "\xC3\x89T");
  EXPECT_EQ(drive_prefix("x"), "X");
}

TEST(FolderDrive, WindowsPathsByTheirPrefix) {
  constexpr auto W = os::PathStyle::windows;
  EXPECT_EQ(folder_drive("d:\\Riot Games\\KesselGrint", W), "D:");
  EXPECT_EQ(folder_drive("\\\\server\\share\\KesselGrint", W), "\\\\");
  EXPECT_EQ(folder_drive("", W), "");
}

// A POSIX path's first two characters name no drive: /proc and /procs-missing share them but
// not their file system, and a folder reached through a link lies where the link points.
TEST(FolderDrive, PosixPathsByTheMountPointOfTheNearestExistingFolder) {
  constexpr auto P = os::PathStyle::posix;
  testing::TempDir dir;
  fs::create_directory_symlink("/proc", dir.path() / "proc-link");
  const std::string temp_drive = *os::mount_point(dir.str());
  EXPECT_EQ(folder_drive("/proc/KesselGrint", P), "/proc");
  EXPECT_EQ(folder_drive("/procs-missing/KesselGrint", P), "/");
  EXPECT_EQ(folder_drive(dir.str() + "/proc-link/a/KesselGrint", P), "/proc");
  EXPECT_EQ(folder_drive(dir.str() + "/Games/KesselGrint", P), temp_drive);
  EXPECT_EQ(folder_drive("relative/KesselGrint", P), "");
  EXPECT_EQ(folder_drive("", P), "");
}

}  // namespace
}  // namespace kg::setup
