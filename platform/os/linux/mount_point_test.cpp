/*
 * Tests longest_mount_point on a hand-written table: mount points match by whole components, octal
 * escapes are decoded, lines not in the table's form are skipped, and an empty table or a relative
 * path gives none. mount_point is then checked against this process's real table, through links
 * and dot components, and for a missing path or one with an embedded NUL.
 */
#include "platform/os/mount_point.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/os/linux/mountinfo.h"
#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

TEST(LongestMountPoint, HoldsByWholeComponents) {
  // In the table, \040 stands for a space and \134 for a backslash, so the last two points read as
  // /media/My Games and /media/back\slash.
  const std::string table =
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "61 28 0:40 / /media rw shared:5 - tmpfs games rw\n"
      "62 61 0:41 / /media/Games rw - tmpfs games rw\n"
      "63 61 0:42 /sub /media/My\\040Games rw - ext4 /dev/vdb rw\n"
      "64 61 0:43 / /media/back\\134slash rw - tmpfs x rw\n"
      "short line\n";
  struct Case {
    std::string path;
    std::optional<std::string> point;
  };
  // "/procfs" falls back to "/" because /proc holds only whole components. The path
  // "/media/My\040Games" is not decoded, so only /media holds it. A relative path has no holder,
  // not even "/".
  const std::vector<Case> cases = {
      {"/", "/"},
      {"/home/u/.local/share", "/"},
      {"/proc", "/proc"},
      {"/procfs", "/"},
      {"/media/Games", "/media/Games"},
      {"/media/Games/League of Legends", "/media/Games"},
      {"/media/GamesOld/KesselGrint", "/media"},
      {"/media/My Games/KesselGrint", "/media/My Games"},
      {"/media/My\\040Games", "/media"},
      {"/media/back\\slash/x", "/media/back\\slash"},
      {"relative/path", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(longest_mount_point(table, c.path), c.point) << c.path;
  EXPECT_EQ(longest_mount_point("", "/"), std::nullopt);
  // A mount point longer than the path cannot hold it, and no other line is there.
  EXPECT_EQ(longest_mount_point("22 28 0:21 / /proc rw - proc proc rw", "/"), std::nullopt);
}

// Each line but the last would hold its path but for its flaw.
TEST(LongestMountPoint, SkipsMalformedLines) {
  struct Case {
    std::string line;
    std::string path;
    std::optional<std::string> point;
  };
  // The last line keeps an empty source field between two spaces, giving 10 fields with 4 from "-"
  // on, so it is accepted. Dropping "rw" leaves 9 fields, fewer than 10.
  const std::vector<Case> cases = {
      {"61 28 0:40 /  rw - tmpfs games rw", "/media/x", std::nullopt},      // empty mount point
      {"61 28 0:40 / media rw - tmpfs games rw", "media/x", std::nullopt},  // relative mount point
      {"61 28 0:40 / /media", "/media/x", std::nullopt},                    // no options
      {"61 28 0:40 / /media rw shared:5", "/media/x", std::nullopt},        // no separator
      {"61 28 0:40 / /media rw - tmpfs games", "/media/x", std::nullopt},   // two fields after it
      {"61 28 0:40 / /media rw - tmpfs  rw", "/media/x", "/media"},         // empty source
  };
  for (const Case& c : cases)
    EXPECT_EQ(longest_mount_point(c.line + "\n", c.path), c.point) << c.line;
}

TEST(MountPoint, ResolvesLinksAndReadsThisProcessTable) {
  testing::TempDir dir;
  fs::create_directory_symlink("/proc", dir.path() / "link-to-proc");
  EXPECT_EQ(*mount_point("/"), "/");
  EXPECT_EQ(*mount_point("/proc/self"), "/proc");
  EXPECT_EQ(*mount_point("/proc/../proc"), "/proc");
  EXPECT_EQ(*mount_point((dir.path() / "link-to-proc").string()), "/proc");
  // A folder two levels inside the temporary folder, with no mount between them, shares its mount
  // point.
  EXPECT_EQ(*mount_point(dir.str()), *mount_point(dir.mkdir("a/b")));

  auto missing = mount_point(dir.str() + "/missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  // The length-taking constructor keeps the embedded NUL (8 characters), and mount_point fails
  // with EINVAL before realpath is called.
  EXPECT_FALSE(mount_point(std::string("/proc\0/x", 8)));
}

}  // namespace
}  // namespace kg::os
