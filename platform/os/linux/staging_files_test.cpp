// The files of a staged installer: written without following links, held and read back, in the
// user's private temporary folder, claimed by one install at a time; and the Desktop folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/os/file_lock.h"
#include "platform/os/held_file.h"
#include "platform/os/known_folders.h"
#include "platform/os/temp_folder.h"
#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

// Views the string's own bytes without copying them, so the span is valid only while `text` lives;
// a temporary such as as_bytes("evil") lasts until the end of the full call.
std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A link planted at the target name must make both writing and opening fail with ELOOP, leaving
// the linked file untouched: "precious" is still 8 bytes.
TEST(HeldFile, WritesWithoutFollowingALinkAndReadsBack) {
  testing::TempDir dir;
  const std::string victim = dir.write("victim", "precious");
  const fs::path planted = dir.path() / "planted";
  fs::create_symlink(victim, planted);
  EXPECT_EQ(write_program_file(planted.string(), as_bytes("evil")).error(),
            "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(HeldFile::open(planted.string()).error(),
            "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(fs::file_size(victim), 8u);

  const std::string path = dir.write("staged", "an older and longer content");
  std::string content(300'000, 'x');
  // The single 'y' at 123456 falls in the second 70000-byte block (70000 to 139999), so a dropped
  // or reordered block would show.
  content[123'456] = 'y';
  ASSERT_TRUE(write_program_file(path, as_bytes(content)));
  // A program file gets the owner's execute bit.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  auto held = HeldFile::open(path);
  ASSERT_TRUE(held);
  std::string back;
  std::vector<std::uint8_t> block(70'000);
  // 300000 bytes come back as four full reads (280000) and one of 20000; a read of 0 ends the
  // loop.
  for (std::size_t n; (n = *held->read(block)) > 0;)
    back.append(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  EXPECT_EQ(back, content);
  EXPECT_EQ(HeldFile::open((dir.path() / "missing").string()).error(),
            "No such file or directory (os error 2)");
}

TEST(UserTempFolder, APrivateFolderOfTheUsersOwn) {
  testing::TempDir base;
  testing::ScopedEnv env;
  env.set("TMPDIR", base.str());
  // The folder's name carries the effective uid, so each user gets a name of their own.
  const std::string expected =
      (base.path() / ("kesselgrint-" + std::to_string(::geteuid()))).string();
  ASSERT_EQ(user_temp_folder().value(), expected);
  struct stat info {};
  ASSERT_EQ(::stat(expected.c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits, leaving only the permissions.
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

  // A TMPDIR that does not start with '/' is ignored, and /tmp is used instead.
  env.set("TMPDIR", "relative/tmp");
  EXPECT_TRUE(user_temp_folder()->starts_with("/tmp/kesselgrint-"));
}

TEST(FileLock, OneClaimAtATime) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "install.lock").string();
  auto first = FileLock::try_acquire(path);
  // The outer value is whether the attempt could be made at all, and the inner one whether the
  // claim was won.
  ASSERT_TRUE(first && *first);
  auto second = FileLock::try_acquire(path);
  ASSERT_TRUE(second);
  // While the first claim is held, a second attempt succeeds as a call but wins nothing, even
  // within the same process.
  EXPECT_FALSE(*second);
  // Resetting the first claim frees the name, so the third attempt wins it.
  first->reset();
  auto third = FileLock::try_acquire(path);
  ASSERT_TRUE(third && *third);
  // A lock whose folder does not exist fails the attempt itself.
  EXPECT_FALSE(FileLock::try_acquire((dir.path() / "no" / "lock").string()));
}

// A link planted at the lock's name, to a file or to nothing, is never followed and does not
// keep the claim out: it is replaced by the lock file.
TEST(FileLock, ALinkAtTheNameIsReplacedNotFollowed) {
  testing::TempDir dir;
  const std::string victim = dir.write("victim", "precious");
  // Covers both a link to an existing file and a dangling link.
  for (const fs::path& target : {fs::path(victim), dir.path() / "missing"}) {
    const fs::path path = dir.path() / "install.lock";
    fs::create_symlink(target, path);
    auto claim = FileLock::try_acquire(path.string());
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_TRUE(*claim) << target;
    // The name now holds a regular file, not the link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << target;
    auto second = FileLock::try_acquire(path.string());
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second) << target;
    claim->reset();
    // Removing the lock file lets the next pass plant a fresh link at the same name.
    fs::remove(path);
  }
  EXPECT_EQ(fs::file_size(victim), 8u);
  // The dangling link's target was never created through it.
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(KnownFolders, DesktopFromTheUserDirsFileElseHome) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("HOME", "/home/kg").set("XDG_CONFIG_HOME", dir.str());
  // With no user-dirs.dirs file in XDG_CONFIG_HOME, the Desktop folder under HOME is used.
  EXPECT_EQ(desktop_folder(), "/home/kg/Desktop");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/kg/Schreibtisch"},
      {"# comment\nXDG_DESKTOP_DIR=\"/srv/desk\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"relative\"\n", "/home/kg/Desktop"},
  };
  for (const auto& [file, desktop] : cases) {
    // The same file is rewritten on each pass, so each call to desktop_folder must read it afresh.
    dir.write("user-dirs.dirs", file);
    EXPECT_EQ(desktop_folder(), desktop) << file;
  }
  env.set("HOME", std::nullopt).set("XDG_CONFIG_HOME", std::nullopt);
  // With neither HOME nor a config folder set, there is no Desktop folder to give.
  EXPECT_EQ(desktop_folder(), std::nullopt);
}

}  // namespace
}  // namespace kg::os
