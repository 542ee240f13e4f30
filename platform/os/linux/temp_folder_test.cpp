#include "platform/os/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

TEST(UserTempFolder, IsAPrivateFolderOfTheUserUnderTmpdir) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("TMPDIR", dir.str());
  const fs::path expected = dir.path() / ("kesselgrint-" + std::to_string(getuid()));

  const auto folder = user_temp_folder();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, expected.string());
  EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_all);

  fs::permissions(expected, fs::perms::all);  // opened up by someone: closed again
  ASSERT_TRUE(user_temp_folder());
  EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(UserTempFolder, RefusesALinkAFileAndAnotherUsersFolder) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("TMPDIR", dir.str());
  const fs::path expected = dir.path() / ("kesselgrint-" + std::to_string(getuid()));

  fs::create_symlink(dir.mkdir("elsewhere"), expected);
  EXPECT_FALSE(user_temp_folder());
  fs::remove(expected);

  dir.write(expected.filename().string(), "a file");
  EXPECT_FALSE(user_temp_folder());
  fs::remove(expected);

  fs::create_directory(expected);
  if (chown(expected.c_str(), getuid() + 1, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "only root can give the folder to another user";
  EXPECT_FALSE(user_temp_folder());
}

TEST(UserTempFolder, APrivateFolderOfTheUsersOwn) {
  testing::TempDir base;
  testing::ScopedEnv env;
  env.set("TMPDIR", base.str());
  const std::string expected =
      (base.path() / ("kesselgrint-" + std::to_string(::geteuid()))).string();
  ASSERT_EQ(user_temp_folder().value(), expected);
  struct stat info {};
  ASSERT_EQ(::stat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A loose mode of our own folder is tightened.
  ::chmod(expected.c_str(), 0777);
  ASSERT_EQ(user_temp_folder().value(), expected);
  ::stat(expected.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Another user's folder, or a link, at the name is refused.
  ASSERT_EQ(::chown(expected.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(user_temp_folder().error(), "Permission denied (os error 13)");
  fs::remove(expected);
  fs::create_directory_symlink(base.path(), expected);
  EXPECT_EQ(user_temp_folder().error(), "Not a directory (os error 20)");

  env.set("TMPDIR", "relative/tmp");
  EXPECT_TRUE(user_temp_folder()->starts_with("/tmp/kesselgrint-"));
}

// One folder for every copy of the user's, whatever its TMPDIR: in the user's runtime folder,
// else in the user's private folder in /tmp.
TEST(UserLockFolder, IsTheSameWhateverTmpdirSays) {
  testing::TempDir runtime;
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", runtime.str());
  const std::string expected = (runtime.path() / "kesselgrint").string();
  for (const std::string& tmpdir : {dir.mkdir("one"), dir.mkdir("two")}) {
    env.set("TMPDIR", tmpdir);
    EXPECT_EQ(user_lock_folder().value(), expected) << tmpdir;
  }
  EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_all);

  const std::string in_tmp = "/tmp/kesselgrint-" + std::to_string(::geteuid());
  for (const std::optional<std::string>& runtime_dir :
       {std::optional<std::string>(), std::optional<std::string>("relative/run")}) {
    env.set("XDG_RUNTIME_DIR", runtime_dir);
    EXPECT_EQ(user_lock_folder().value(), in_tmp) << runtime_dir.value_or("unset");
  }
}

}  // namespace
}  // namespace kg::os
