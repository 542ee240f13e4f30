/*
 * Table-driven checks of join_path, parent_path and file_name under both styles. The cases cover
 * drive, share and root prefixes, doubled and trailing separators, relative paths, and the empty
 * path.
 */
#include "platform/os/path_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace kg::os {
namespace {

constexpr auto W = PathStyle::windows;
constexpr auto P = PathStyle::posix;

TEST(PathText, Join) {
  struct Case {
    std::string base, component;
    PathStyle style;
    std::string joined;
  };
  // The last case shows that under posix a backslash is ordinary text. A trailing one does not
  // stop a slash from being added.
  const std::vector<Case> cases = {
      {"C:\\Users\\x\\AppData\\Local", "KesselGrint", W,
       "C:\\Users\\x\\AppData\\Local\\KesselGrint"},
      {"D:\\", "KesselGrint", W, "D:\\KesselGrint"},
      {"D:/Games/", "KesselGrint", W, "D:/Games/KesselGrint"},
      {"D:", "KesselGrint", W, "D:KesselGrint"},
      {"", "KesselGrint", W, "KesselGrint"},
      {"/home/u/.local/share", "KesselGrint", P, "/home/u/.local/share/KesselGrint"},
      {"/", "KesselGrint", P, "/KesselGrint"},
      {"a\\", "b", P, "a\\/b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(join_path(c.base, c.component, c.style), c.joined);
}

TEST(PathText, ParentAndFileName) {
  struct Case {
    std::string path;
    PathStyle style;
    std::optional<std::string> parent, name;
  };
  // The share cases keep both prefix components in the root, so the bare share has no parent. The
  // final case is a Windows-looking path that posix sees as one component, so its parent is empty.
  const std::vector<Case> cases = {
      {"D:\\Games\\KesselGrint", W, "D:\\Games", "KesselGrint"},
      {"D:\\Games", W, "D:\\", "Games"},
      {"D:\\Games\\\\", W, "D:\\", "Games"},
      {"D:\\", W, std::nullopt, std::nullopt},
      {"D:", W, std::nullopt, std::nullopt},
      {"D:/Riot Games/League of Legends", W, "D:/Riot Games", "League of Legends"},
      {"\\\\server\\share\\dir", W, "\\\\server\\share\\", "dir"},
      {"\\\\server\\share", W, std::nullopt, std::nullopt},
      {"relative\\dir", W, "relative", "dir"},
      {"single", W, "", "single"},
      {"", W, std::nullopt, std::nullopt},
      {"/home/u/Games/", P, "/home/u", "Games"},
      {"/home", P, "/", "home"},
      {"/", P, std::nullopt, std::nullopt},
      {"a/b", P, "a", "b"},
      {"D:\\Games", P, "", "D:\\Games"},
  };
  for (const Case& c : cases) {
    // Streaming c.path names the failing row, since table rows have no other label.
    EXPECT_EQ(parent_path(c.path, c.style), c.parent) << c.path;
    EXPECT_EQ(file_name(c.path, c.style), c.name) << c.path;
  }
}

}  // namespace
}  // namespace kg::os
