/*
 * Chooses a parent folder by testing each candidate in a forked child running as the unprivileged
 * user, then makes the test folder there with mode 0711. reachable_ records whether any candidate
 * passed. The two why_ methods turn that flag and the effective user into a reason a test can
 * report, or nullopt.
 */
#include "tests/support/unprivileged_temp_dir.h"

#include <unistd.h>

#include "tests/support/unprivileged_child.h"

namespace kg::testing {
namespace {

namespace fs = std::filesystem;

bool unprivileged_user_passes_through(const fs::path& folder) {
  const std::string path = folder.string();
  // The child's exit code 0 means the access check for search permission succeeded as that user.
  return run_in_unprivileged_child([&] { return ::access(path.c_str(), X_OK) == 0 ? 0 : 1; }) == 0;
}

std::optional<fs::path> folder_open_to_the_unprivileged_user() {
  for (const fs::path& folder :
       {fs::temp_directory_path(), fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
    // The first candidate that passes wins, and the configured temporary folder is tried before
    // the fixed ones.
    if (fs::is_directory(folder) && unprivileged_user_passes_through(folder))
      return folder;
  }
  return std::nullopt;
}

}  // namespace

UnprivilegedTempDir::UnprivilegedTempDir()
    : UnprivilegedTempDir(folder_open_to_the_unprivileged_user()) {}

UnprivilegedTempDir::UnprivilegedTempDir(const std::optional<fs::path>& parent)
    : TempDir(parent.value_or(fs::temp_directory_path())), reachable_(parent.has_value()) {
  // This replaces the mode of the folder, 0700 from mkdtemp, with 0711, so others can pass through
  // it but not list it.
  fs::permissions(path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

std::optional<std::string> UnprivilegedTempDir::why_unreachable() const {
  if (reachable_)
    return std::nullopt;
  return "the unprivileged user can pass through none of " + fs::temp_directory_path().string() +
         ", /tmp, /var/tmp and /dev/shm";
}

std::optional<std::string> UnprivilegedTempDir::why_two_users_cannot_act() const {
  // The root check comes first, so a run as another user reports this reason even when the folder
  // is reachable.
  if (::geteuid() != 0)
    return "only root makes files and processes of other users";
  return why_unreachable();
}

}  // namespace kg::testing
