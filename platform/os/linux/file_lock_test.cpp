// The lock that lets one install claim the staging at a time.
#include "platform/os/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

TEST(FileLock, OneClaimAtATime) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "install.lock").string();
  auto first = FileLock::try_acquire(path);
  ASSERT_TRUE(first && *first);
  auto second = FileLock::try_acquire(path);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  first->reset();
  auto third = FileLock::try_acquire(path);
  ASSERT_TRUE(third && *third);
  EXPECT_FALSE(FileLock::try_acquire((dir.path() / "no" / "lock").string()));
}

// A link planted at the lock's name, to a file or to nothing, is never followed and does not
// keep the claim out: it is replaced by the lock file.
TEST(FileLock, ALinkAtTheNameIsReplacedNotFollowed) {
  testing::TempDir dir;
  const std::string victim = dir.write("victim", "precious");
  for (const fs::path& target : {fs::path(victim), dir.path() / "missing"}) {
    const fs::path path = dir.path() / "install.lock";
    fs::create_symlink(target, path);
    auto claim = FileLock::try_acquire(path.string());
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_TRUE(*claim) << target;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << target;
    auto second = FileLock::try_acquire(path.string());
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second) << target;
    claim->reset();
    fs::remove(path);
  }
  EXPECT_EQ(fs::file_size(victim), 8u);
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace kg::os
