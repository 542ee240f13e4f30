#include "platform/os/path_ownership.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/unprivileged_child.h"
#include "tests/support/unprivileged_temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;
using testing::kOtherUser;
using testing::kUnprivilegedUser;

// The user (nobody) asks about paths among folders and links of its own, of root's and of
// another user's, in a place that all of them can pass through.
class AnotherUserHolds : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> reason = place_.why_two_users_cannot_act())
      GTEST_SKIP() << *reason;
    folder("mine", kUnprivilegedUser, 0755);
    folder("roots", 0, 0755);
    folder("theirs", kOtherUser, 0777);
    folder("closed", 0, 0700);
    folder("closed/theirs", kOtherUser, 0777);
    link("my-link-to-theirs", place_.str() + "/theirs", kUnprivilegedUser);
    link("their-link-to-mine", place_.str() + "/mine", kOtherUser);
    link("their-relative-link-to-mine", "mine", kOtherUser);
    link("my-link-to-their-link", "their-link-to-mine", kUnprivilegedUser);
    link("mine/my-link-up-to-theirs", "../theirs", kUnprivilegedUser);
    link("loop-a", "loop-b", kUnprivilegedUser);
    link("loop-b", "loop-a", kUnprivilegedUser);
  }

  void folder(const std::string& name, uid_t owner, mode_t mode) const {
    const fs::path path = place_.path() / name;
    ASSERT_TRUE(fs::create_directory(path));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
  }

  void link(const std::string& name, const std::string& target, uid_t owner) const {
    const fs::path path = place_.path() / name;
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
  }

  // The answer for `path`, asked by the user in the place as its current folder.
  int asked_by_the_user(const std::string& path) const {
    return testing::run_in_unprivileged_child([&] {
      if (::chdir(place_.path().c_str()) != 0)
        return 2;
      return another_user_holds(path) ? 1 : 0;
    });
  }

  testing::UnprivilegedTempDir place_;
};

TEST_F(AnotherUserHolds, WhatThePathLeadsToAndEveryLinkOnTheWay) {
  const std::string at = place_.str();
  struct Case {
    std::string path;
    bool held;
  };
  const std::vector<Case> cases = {
      {at + "/mine", false},
      {at + "/mine/not-yet/made", false},
      {at + "/roots", false},
      {"/", false},
      {at + "/theirs", true},
      {at + "//theirs/./", true},
      {"theirs", true},
      // A folder not made yet in theirs: only what exists is judged.
      {at + "/theirs/not-yet", false},
      {at + "/my-link-to-theirs", true},
      {at + "/my-link-to-theirs/../mine", false},
      {at + "/mine/my-link-up-to-theirs", true},
      {at + "/their-link-to-mine", true},
      {at + "/their-link-to-mine/not-yet", true},
      {at + "/their-relative-link-to-mine", true},
      {"their-relative-link-to-mine/../roots", true},
      {at + "/my-link-to-their-link", true},
      {at + "/mine/../theirs", true},
      // The walk ends where the user cannot follow the path any further.
      {at + "/closed/theirs", false},
      {at + "/loop-a/KesselGrint", false},
      {at + "/theirs" + std::string(1, '\0') + "/mine", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(asked_by_the_user(c.path), c.held ? 1 : 0) << c.path;
}

}  // namespace
}  // namespace kg::os
