// A fresh folder for a test that runs something as the unprivileged user (unprivileged_child.h),
// which that user can pass through whatever the temporary folder is: a private one (mode 0700,
// as mktemp -d makes it) is closed to that user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace kg::testing {

// Made in the first of the temporary folder, /tmp, /var/tmp and /dev/shm that the unprivileged
// user can pass through, with mode 0711: that user passes through it but cannot list it. Where
// the user can pass through none of them it is made in the temporary folder, and
// why_unreachable() says so.
class UnprivilegedTempDir : public TempDir {
 public:
  UnprivilegedTempDir();

  // Why the unprivileged user cannot reach the folder; nullopt when it can.
  std::optional<std::string> why_unreachable() const;

  // Why a test cannot act here as the unprivileged user and a second user (files and processes
  // of users other than the test's own need root): the same, or that the test is not root.
  std::optional<std::string> why_two_users_cannot_act() const;

 private:
  explicit UnprivilegedTempDir(const std::optional<std::filesystem::path>& parent);

  bool reachable_;
};

}  // namespace kg::testing
