/*
 * Tests nearest_existing_dir, write_test, location_info and the JSON form on real temporary
 * folders. One test drops to the user nobody in a forked child to see a folder that user can't
 * write, and counts the child's failures through its exit status.
 */
#include "setup/src/locations/location_info.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/os/mount_point.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_temp_dir.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;

TEST(NearestExistingDir, WalksUpToAnExistingFolder) {
  testing::TempDir dir;
  const std::string games = dir.mkdir("Games");
  const std::string file = dir.write("Games/notes.txt");
  fs::create_directory_symlink(games, dir.path() / "link");

  EXPECT_EQ(nearest_existing_dir(games + "/KesselGrint/sub"), games);
  // A file is not a directory, so the walk moves on to the folder that holds it.
  EXPECT_EQ(nearest_existing_dir(file + "/KesselGrint"), games);  // a file is passed over
  EXPECT_EQ(nearest_existing_dir(file), games);
  const std::string through_link = (dir.path() / "link" / "KesselGrint").string();
  // The link is returned as written, not as the folder it points to.
  EXPECT_EQ(nearest_existing_dir(through_link), (dir.path() / "link").string());
  EXPECT_EQ(nearest_existing_dir(""), std::nullopt);
  // The test expects a relative path to run out of parents without reaching the working directory.
  EXPECT_EQ(nearest_existing_dir("no-such-relative/dir"), std::nullopt);
}

TEST(WriteTest, CreatesAndRemovesItsFileInTheNearestFolder) {
  testing::TempDir dir;
  const std::string games = dir.mkdir("Games");
  // A probe file is left from before, and the probe still succeeds and leaves no file behind.
  dir.write("Games/.kesselgrint-write-test", "left from an earlier run");
  EXPECT_TRUE(write_test(games + "/KesselGrint"));
  EXPECT_FALSE(fs::exists(fs::path(games) / ".kesselgrint-write-test"));
  // The missing target folder is not created.
  EXPECT_FALSE(fs::exists(fs::path(games) / "KesselGrint"));
  EXPECT_FALSE(write_test(""));
}

TEST(WriteTest, PlantedLinkIsNeitherFollowedNorTruncated) {
  testing::TempDir dir;
  const std::string victim = dir.write("victim", "precious");
  const std::string games = dir.mkdir("Games");
  // A link under the probe's name points at another file. The probe is expected to fail and the
  // file keeps its 8 bytes.
  fs::create_symlink(victim, fs::path(games) / ".kesselgrint-write-test");
  EXPECT_FALSE(write_test(games));
  EXPECT_EQ(fs::file_size(victim), 8u);
}

// Runs `check` as the unprivileged user nobody in a child process; its exit status is the
// number of failed expectations.
int as_nobody(const std::function<int()>& check) {
  const pid_t child = fork();
  if (child == 0) {
    // Exit codes 100 (the switch failed) and 101 (no normal exit) are nonzero, so both read as
    // failures.
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(100);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(WriteTest, FolderTheUserCannotWrite) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to switch to the user nobody";
  const testing::UnprivilegedTempDir dir;
  if (const std::optional<std::string> reason = dir.why_unreachable())
    GTEST_SKIP() << *reason;
  const std::string locked = dir.mkdir("locked");
  // The temporary folder is opened to everyone so nobody can reach locked, which gives group and
  // others no write permission.
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const int failures = as_nobody([&] {
    const LocationInfo info = location_info(locked + "/KesselGrint");
    // Expected result: not writable, but the free space is still known.
    return (info.writable ? 1 : 0) + (info.free ? 0 : 1);
  });
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(fs::is_empty(locked));
}

TEST(LocationInfo, DescribesTheNearestExistingFolder) {
  testing::TempDir dir;
  const std::string target = dir.str() + "/Games/KesselGrint";
  const LocationInfo info = location_info(target);
  EXPECT_EQ(info.path, target);
  EXPECT_TRUE(info.free.has_value());
  EXPECT_TRUE(info.writable);
  EXPECT_EQ(info.drive, *os::mount_point(dir.str()));
  // /proc is a mount point of its own, so its drive is itself.
  EXPECT_EQ(location_info("/proc/KesselGrint").drive, "/proc");

  const LocationInfo nowhere = location_info("");
  EXPECT_EQ(nowhere.path, "");
  EXPECT_EQ(nowhere.free, std::nullopt);
  EXPECT_FALSE(nowhere.writable);
  EXPECT_EQ(nowhere.drive, "");

  // An invalid byte in the path comes back as the sequence that utf8_lossy puts in its place.
  EXPECT_EQ(location_info("bad\xFFname").path, "bad\xEF\xBF\xBDname");
}

TEST(LocationInfo, JsonForm) {
  struct Case {
    LocationInfo info;
    std::string json;
  };
  const std::vector<Case> cases = {
      {{"D:\\Games\\KesselGrint", 96000000000, true, "D:"},
       R"({"path":"D:\\Games\\KesselGrint","free":96000000000,"writable":true,"drive":"D:"})"},
      {{"/media/Games/KesselGrint", 5, true, "/media/Games"},
       R"({"path":"/media/Games/KesselGrint","free":5,"writable":true,"drive":"/media/Games"})"},
      {{"", std::nullopt, false, ""}, R"({"path":"","free":null,"writable":false,"drive":""})"},
      {{"full", 0, true, "/"}, R"({"path":"full","free":0,"writable":true,"drive":"/"})"},
      {{"a\"b\x01\x1f\b\t\n\f\r\xC3\xA9", 1, false, "/m\"\n"},
       R"({"path":"a\"b\u0001\u001f\b\t\n\f\r)"
       "\xC3\xA9"
       R"(","free":1,"writable":false,"drive":"/m\"\n"})"},
  };
  for (const Case& c : cases) {
    // A prefix is put in front so the test shows the form is appended and doesn't replace what the
    // string already holds.
    std::string out = "prefix:";
    serialize_location_info(c.info, out);
    EXPECT_EQ(out, "prefix:" + c.json);
  }
}

}  // namespace
}  // namespace kg::setup
