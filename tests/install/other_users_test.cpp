// Another user of the same machine takes, before the user's first install, the name the program
// would use in a shared temporary folder (root's, mode 1777, as /tmp is): a folder of its own
// that anyone may write, or a link to one. The install, run as the unprivileged user in a
// process of its own (shielded_install), still installs, puts nothing into what the other user
// made, and two copies of the user's still exclude each other; nor does a folder that the other
// user makes and removes at the name over and over refuse an install. Only root makes processes of
// two users: skipped otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/release_server/release_server.h"
#include "tests/support/install_home.h"
#include "tests/support/install_process.h"
#include "tests/support/name_racer.h"
#include "tests/support/signed_release.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_child.h"
#include "tests/support/unprivileged_temp_dir.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::kInstallerPath;

class OtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "only root makes processes of two users";
    if (const std::optional<std::string> reason = home_.why_unreachable())
      GTEST_SKIP() << *reason;
    fs::permissions(shared_.path(), fs::perms::all | fs::perms::sticky_bit);
    signature_ = testing::publish_signed_installer(site_, KG_FAKE_INSTALLER);
    fs::copy_file(server_.ca_file(), home_.path() / "ca.pem");
    fs::copy_file(KG_SHIELDED_INSTALL, home_.path() / "shielded_install");
    testing::use_install_home(env_, home_);
    // As most users run it: the shared temporary folder, no runtime folder, the cache folder not
    // yet made.
    env_.set("TMPDIR", shared_.str())
        .set("XDG_RUNTIME_DIR", std::nullopt)
        .set("XDG_CACHE_HOME", std::nullopt);
    testing::give_to_unprivileged_user(home_.path());
  }

  // Removes what the other user and the install made in the shared folder.
  void clear_shared_folder() const {
    for (const auto& entry : fs::directory_iterator(shared_.path()))
      fs::remove_all(entry.path());
  }

  void publish(const std::string& path) {
    site_.write("desktop/latest.json",
                testing::release_manifest("https://kesselgrint.app/" + path, signature_).dump());
  }

  // Runs `body` as the other user and expects it to succeed.
  static void as_other_user(const std::function<bool()>& body) {
    ASSERT_EQ(testing::wait_for_child(
                  testing::start_child_as(testing::kOtherUser, [&] { return body() ? 0 : 1; })),
              0);
  }

  std::vector<std::string> install_arguments() const {
    return {(home_.path() / "shielded_install").string(), server_.route_everything_here(),
            (home_.path() / "ca.pem").string(), folder()};
  }

  // The install's answer, after its progress lines; with `halfway`, called once the download
  // is halfway.
  static std::string answer_of(testing::InstallProcess& install,
                               const std::function<void()>& halfway = {}) {
    bool called = !halfway;
    std::string answer = "(no answer)";
    for (std::optional<std::string> line; (line = install.next_line());) {
      if (line->starts_with("answer: ")) {
        answer = line->substr(8);
        continue;
      }
      const json event = json::parse(*line, nullptr, false);
      if (!called && event.is_object() && event["total"] > 0 &&
          event["done"].get<std::uint64_t>() >= event["total"].get<std::uint64_t>() / 2) {
        called = true;
        halfway();
      }
    }
    EXPECT_EQ(install.wait(), 0);
    return answer;
  }

  std::string folder() const { return (home_.path() / "KesselGrint").string(); }
  fs::path taken_name() const {
    return shared_.path() / ("kesselgrint-" + std::to_string(testing::kUnprivilegedUser));
  }

  testing::UnprivilegedTempDir home_;
  testing::UnprivilegedTempDir shared_;
  testing::TempDir site_;
  testing::TempDir work_;
  testing::ScopedEnv env_;
  std::string signature_;
  testing::ReleaseServer server_{site_.path(), work_.path()};
};

TEST_F(OtherUsers, ANameTakenInTheSharedTemporaryFolderNeverKeepsAnInstallOut) {
  publish(std::string(kInstallerPath));
  const fs::path theirs = shared_.path() / "theirs";
  struct Case {
    std::string what;
    std::function<bool()> take;  // run as the other user
    fs::path watched;            // the other user's folder, which must stay empty
  };
  const std::vector<Case> cases = {
      {"a folder anyone may write",
       [&] {
         return fs::create_directory(taken_name()) && ::chmod(taken_name().c_str(), 0777) == 0;
       },
       taken_name()},
      {"a link to a folder anyone may write",
       [&] {
         return fs::create_directory(theirs) && ::chmod(theirs.c_str(), 0777) == 0 &&
                ::symlink(theirs.c_str(), taken_name().c_str()) == 0;
       },
       theirs},
  };
  for (const Case& c : cases) {
    clear_shared_folder();
    fs::remove_all(folder());
    as_other_user(c.take);

    testing::InstallProcess install(install_arguments());
    EXPECT_EQ(answer_of(install), "null") << c.what;
    EXPECT_TRUE(fs::exists(fs::path(folder()) / "kesselgrint.exe")) << c.what;
    EXPECT_TRUE(fs::is_empty(c.watched)) << c.what;
    struct stat info {};
    ASSERT_EQ(::lstat(c.watched.c_str(), &info), 0) << c.what;
    EXPECT_EQ(info.st_uid, testing::kOtherUser) << c.what;
  }
}

TEST_F(OtherUsers, TwoCopiesStillExcludeEachOther) {
  publish("gated/" + std::string(kInstallerPath));
  as_other_user([&] { return fs::create_directory(taken_name()); });

  testing::InstallProcess first(install_arguments());
  std::string second_answer;
  const std::string first_answer = answer_of(first, [&] {
    // Another copy, with a temporary folder of its own, while the first downloads.
    const std::string other_tmp = home_.mkdir("other-tmp");
    testing::give_to_unprivileged_user(other_tmp);
    env_.set("TMPDIR", other_tmp);
    testing::InstallProcess second(install_arguments());
    second_answer = answer_of(second);
    server_.open_gate();
  });
  EXPECT_EQ(second_answer, "another install is already running");
  EXPECT_EQ(first_answer, "null");
  EXPECT_TRUE(fs::is_empty(taken_name()));
}

// Another user makes and removes a folder at the name over and over, in several processes, while
// the user installs again and again, the user's folder at the name removed before each install,
// as a cleaner of /tmp removes it: every install reaches its end.
TEST_F(OtherUsers, ANameAnotherUserKeepsChangingNeverRefusesAnInstall) {
  publish(std::string(kInstallerPath));
  const testing::NameRacer racer(taken_name(), testing::kOtherUser);
  constexpr int kInstalls = 20;
  for (int i = 0; i < kInstalls; ++i) {
    testing::remove_entries_of(testing::kUnprivilegedUser, shared_.path());
    fs::remove_all(folder());
    testing::InstallProcess install(install_arguments());
    EXPECT_EQ(answer_of(install), "null") << "install " << i;
  }
  EXPECT_TRUE(racer.running());
}

}  // namespace
}  // namespace kg::setup
