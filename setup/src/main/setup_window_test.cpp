/*
 * Checks that the web-view data folder is created private to the user, and that a link or another
 * user's folder at its name is refused with the OS error text.
 */
#include "setup/src/main/setup_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;

TEST(WebViewDataFolder, APrivateFolderOfTheUsersOwnInTheTemporaryFolder) {
  testing::TempDir base;
  testing::ScopedEnv env;
  env.set("TMPDIR", base.str());
  // Under TMPDIR, a folder named for the effective user id, then the setup's folder.
  const fs::path expected =
      base.path() / ("kesselgrint-" + std::to_string(::geteuid())) / "KesselGrintSetup";
  ASSERT_EQ(web_view_data_folder().value(), expected.string());
  struct stat info {};
  ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A link, or another user's folder, at the name is refused.
  fs::remove(expected);
  // A link to a real folder is still refused.
  fs::create_directory_symlink(base.mkdir("elsewhere"), expected);
  EXPECT_EQ(web_view_data_folder().error(), "Not a directory (os error 20)");
  fs::remove(expected);
  fs::create_directory(expected);
  // Giving the folder to another user needs root; without it the test skips.
  if (::chown(expected.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "only root can give the folder to another user";
  EXPECT_EQ(web_view_data_folder().error(), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace kg::setup
