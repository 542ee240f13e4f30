#include "platform/os/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/name_racer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_child.h"
#include "tests/support/unprivileged_temp_dir.h"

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

// Whoever took the name first, the user gets a private folder of its own beside it, the same
// one for every use in the process, and nothing is put into what is at the name.
TEST(UserTempFolder, ANameTakenByAnotherIsNeverUsed) {
  const bool root = ::geteuid() == 0;
  struct Case {
    std::string what;
    std::function<void(const fs::path& name, const fs::path& elsewhere)> take;
  };
  const std::vector<Case> cases = {
      {"a link to a folder",
       [](const fs::path& name, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere, name);
       }},
      {"a file", [](const fs::path& name, const fs::path&) { std::ofstream(name) << "a file"; }},
      {"another user's folder",
       [root](const fs::path& name, const fs::path&) {
         fs::create_directory(name);
         fs::permissions(name, fs::perms::all);
         if (root) {
           ASSERT_EQ(::chown(name.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
         }
       }},
  };
  for (const Case& c : cases) {
    if (c.what == "another user's folder" && !root)
      continue;  // only root can give a folder to another user
    testing::TempDir dir;
    testing::ScopedEnv env;
    env.set("TMPDIR", dir.str());
    const fs::path name = dir.path() / ("kesselgrint-" + std::to_string(::geteuid()));
    const fs::path elsewhere = dir.mkdir("elsewhere");
    c.take(name, elsewhere);

    const Result<std::string> folder = user_temp_folder();
    ASSERT_TRUE(folder) << c.what << ": " << folder.error();
    EXPECT_EQ(fs::path(*folder).parent_path(), dir.path()) << c.what;
    EXPECT_TRUE(fs::path(*folder).filename().string().starts_with(name.filename().string() + "-"))
        << c.what << ": " << *folder;
    struct stat info {};
    ASSERT_EQ(::lstat(folder->c_str(), &info), 0) << c.what;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.what;
    EXPECT_EQ(info.st_uid, ::geteuid()) << c.what;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
    EXPECT_EQ(user_temp_folder().value(), *folder) << c.what << ": one folder for the process";

    // Gone, or swapped for a link: made afresh.
    fs::remove(*folder);
    const Result<std::string> again = user_temp_folder();
    ASSERT_TRUE(again) << c.what;
    fs::remove(*again);
    fs::create_directory_symlink(elsewhere, *again);
    const Result<std::string> third = user_temp_folder();
    ASSERT_TRUE(third) << c.what;
    EXPECT_NE(*third, *again) << c.what;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    if (fs::is_directory(fs::symlink_status(name))) {
      EXPECT_TRUE(fs::is_empty(name)) << c.what;
    }
  }
}

// Another user makes and removes a folder at the name over and over, in several processes, while
// the user claims the temporary folder many times, each time in a fresh process and with the
// user's folder at the name removed first, as a cleaner of /tmp removes it: every claim gets a
// private folder of the user's own.
TEST(UserTempFolder, ANameAnotherUserKeepsChangingNeverFailsAClaim) {
  testing::UnprivilegedTempDir shared;
  if (const std::optional<std::string> reason = shared.why_two_users_cannot_act())
    GTEST_SKIP() << *reason;
  fs::permissions(shared.path(), fs::perms::all | fs::perms::sticky_bit);
  testing::ScopedEnv env;
  env.set("TMPDIR", shared.str());
  const fs::path name =
      shared.path() / ("kesselgrint-" + std::to_string(testing::kUnprivilegedUser));
  const testing::NameRacer racer(name, testing::kOtherUser);

  constexpr int kClaims = 200;
  int failed = 0;
  for (int i = 0; i < kClaims; ++i) {
    testing::remove_entries_of(testing::kUnprivilegedUser, shared.path());
    const int code = testing::run_in_unprivileged_child([&shared] {
      const Result<std::string> folder = user_temp_folder();
      if (!folder) {
        std::fprintf(stderr, "no folder: %s\n", folder.error().c_str());
        return 1;
      }
      struct stat info {};
      return fs::path(*folder).parent_path() == shared.path() &&
                     ::lstat(folder->c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                     info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700
                 ? 0
                 : 2;
    });
    failed += code == 0 ? 0 : 1;
  }
  EXPECT_EQ(failed, 0) << "claims that failed, of " << kClaims;
  EXPECT_TRUE(racer.running());
}

TEST(UserTempFolder, AMissingOrRelativeTmpdir) {
  testing::TempDir base;
  testing::ScopedEnv env;
  env.set("TMPDIR", (base.path() / "missing").string());
  EXPECT_EQ(user_temp_folder().error(), "No such file or directory (os error 2)");
  EXPECT_TRUE(fs::is_empty(base.path()));

  env.set("TMPDIR", "relative/tmp");
  EXPECT_TRUE(user_temp_folder()->starts_with("/tmp/kesselgrint-"));
}

// One folder for every copy of the user's, whatever its TMPDIR: in the user's runtime folder,
// else in the user's cache folder; never in a folder that other users can write.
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

  testing::TempDir home;
  env.set("HOME", home.str());
  env.set("XDG_CACHE_HOME", std::nullopt);
  for (const std::optional<std::string>& runtime_dir :
       {std::optional<std::string>(), std::optional<std::string>("relative/run")}) {
    env.set("XDG_RUNTIME_DIR", runtime_dir);
    EXPECT_EQ(user_lock_folder().value(), (home.path() / ".cache" / "kesselgrint").string())
        << runtime_dir.value_or("unset");
  }
  EXPECT_EQ(fs::status(home.path() / ".cache").permissions() & fs::perms::all,
            fs::perms::owner_all);
  env.set("XDG_CACHE_HOME", home.mkdir("cache"));
  EXPECT_EQ(user_lock_folder().value(), (home.path() / "cache" / "kesselgrint").string());
}

}  // namespace
}  // namespace kg::os
