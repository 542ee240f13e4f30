// Another user of the same machine acts on the folders that the user's install and launch use,
// with two real users. In a shared temporary folder (root's, mode 1777, as /tmp is) it takes,
// before the user's first install, the name the program would use: a folder of its own that
// anyone may write, or a link to one. The install, run as the unprivileged user in a process of
// its own (shielded_install), still installs, puts nothing into what the other user made, and
// two copies of the user's still exclude each other; nor does a folder that the other user makes
// and removes at the name over and over refuse an install. On a drive that the users share it makes
// the install folder its own, before the install or while it downloads, or swaps the installed
// folder for one of its own afterwards: the install is refused before its installer runs, and
// the launch before anything starts; the user's own folder there installs and launches. Only
// root makes processes of two users: skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "setup/src/commands/launch.h"
#include "setup/src/install/install_command.h"
#include "tests/release_server/release_server.h"
#include "tests/support/fake_application.h"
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
    if (const std::optional<std::string> reason = home_.why_two_users_cannot_act())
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

  std::vector<std::string> install_arguments(const std::string& into) const {
    return {(home_.path() / "shielded_install").string(), server_.route_everything_here(),
            (home_.path() / "ca.pem").string(), into};
  }
  std::vector<std::string> install_arguments() const { return install_arguments(folder()); }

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

  // The answer of the product's launch from `installed` ("null" or the error text), in a process
  // of the user's own, as the program makes it; whatever the launch started has ended by then.
  static std::string launch_as_user(const fs::path& installed) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
      return "(no pipe)";
    const pid_t pid = testing::start_unprivileged_child([&] {
      ::alarm(60);
      testing::FakeApplication app;
      const Status started = launch_product(app, installed.string(), true);
      // The launch's own thread reaps what it started; the process has children until then.
      siginfo_t child{};
      while (::waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::string answer = started ? "null" : started.error();
      return ::write(ends[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size())
                 ? 0
                 : 1;
    });
    ::close(ends[1]);
    std::string answer;
    char block[256];
    for (ssize_t n = 0; (n = ::read(ends[0], block, sizeof block)) > 0;)
      answer.append(block, static_cast<std::size_t>(n));
    ::close(ends[0]);
    EXPECT_EQ(testing::wait_for_child(pid), 0);
    return answer;
  }

  bool installer_ran() const { return fs::exists(home_.path() / "installer-arguments"); }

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

TEST_F(OtherUsers, AnInstallFolderThatAnotherUserHoldsIsRefusedBeforeTheDownload) {
  publish(std::string(kInstallerPath));
  const fs::path theirs = shared_.path() / "KesselGrint";
  const fs::path games = shared_.path() / "Games";
  const fs::path mine = home_.path() / "Games";  // the user's own, where their links lead
  struct Case {
    std::string what;
    std::function<bool()> take;  // run as the other user
    fs::path folder;
  };
  const std::vector<Case> cases = {
      {"their folder that anyone may write",
       [&] { return fs::create_directory(theirs) && ::chmod(theirs.c_str(), 0777) == 0; }, theirs},
      // The user cannot write it: the install would need administrator rights.
      {"their folder that only they may write",
       [&] { return fs::create_directory(theirs) && ::chmod(theirs.c_str(), 0755) == 0; }, theirs},
      {"their link at its name, to a folder of the user's",
       [&] { return ::symlink(mine.c_str(), theirs.c_str()) == 0; }, theirs},
      {"their link on the way to it", [&] { return ::symlink(mine.c_str(), games.c_str()) == 0; },
       games / "KesselGrint"},
  };
  for (const Case& c : cases) {
    clear_shared_folder();
    fs::remove_all(mine);
    fs::create_directory(mine);
    testing::give_to_unprivileged_user(mine);
    as_other_user(c.take);

    testing::InstallProcess install(install_arguments(c.folder.string()));
    EXPECT_EQ(answer_of(install), kInstallFolderOfAnotherUser) << c.what;
    EXPECT_EQ(server_.requests().size(), 0u) << c.what << ": the manifest was asked for";
    EXPECT_FALSE(installer_ran()) << c.what;
    EXPECT_TRUE(fs::is_empty(mine)) << c.what;
    EXPECT_TRUE(!fs::is_directory(theirs) || fs::is_empty(theirs)) << c.what;
  }
}

TEST_F(OtherUsers, AnInstallFolderThatAnotherUserMakesDuringTheDownloadGetsNoInstaller) {
  publish("gated/" + std::string(kInstallerPath));
  const fs::path theirs = shared_.path() / "KesselGrint";
  testing::InstallProcess install(install_arguments(theirs.string()));
  const std::string answer = answer_of(install, [&] {
    as_other_user(
        [&] { return fs::create_directory(theirs) && ::chmod(theirs.c_str(), 0777) == 0; });
    server_.open_gate();
  });
  EXPECT_EQ(answer, kInstallFolderOfAnotherUser);
  EXPECT_FALSE(installer_ran());
  EXPECT_TRUE(fs::is_empty(theirs));
}

TEST_F(OtherUsers, OnADriveAnyoneMayWriteOnlyTheUsersOwnInstalledProductLaunches) {
  publish(std::string(kInstallerPath));
  // Root's, mode 0777 without the sticky bit: anyone may move anything on it aside.
  const fs::path drive = shared_.path() / "Games";
  ASSERT_TRUE(fs::create_directory(drive));
  ASSERT_EQ(::chmod(drive.c_str(), 0777), 0);
  const fs::path installed = drive / "KesselGrint";
  const fs::path aside = drive / "aside";
  const fs::path product = installed / "kesselgrint.exe";
  const fs::path ran = shared_.path() / "their-program-ran";
  const auto put_their_program = [&] {
    std::ofstream(product) << "#!/bin/sh\ntouch '" << ran.string() << "'\n";
    return ::chmod(product.c_str(), 0755) == 0;
  };
  const auto their_folder_in_its_place = [&] {
    std::error_code error;
    fs::rename(installed, aside, error);
    return !error && fs::create_directory(installed) && ::chmod(installed.c_str(), 0755) == 0;
  };
  struct Case {
    std::string what;
    std::function<bool()> swap;  // run as the other user
    bool folder_open_to_anyone;  // as the user left it after the install
  };
  const std::vector<Case> cases = {
      {"their folder with their program in place of the user's",
       [&] { return their_folder_in_its_place() && put_their_program(); }, false},
      {"their folder with a link to the user's program in place of the user's",
       [&] {
         return their_folder_in_its_place() &&
                ::symlink((aside / "kesselgrint.exe").c_str(), product.c_str()) == 0;
       },
       false},
      {"their program in the user's folder that anyone may write",
       [&] {
         std::error_code error;
         fs::rename(product, installed / "moved-aside", error);
         return !error && put_their_program();
       },
       true},
  };
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(drive))
      fs::remove_all(entry.path());
    fs::remove(ran);
    testing::InstallProcess install(install_arguments(installed.string()));
    ASSERT_EQ(answer_of(install), "null") << c.what;
    if (c.folder_open_to_anyone) {
      ASSERT_EQ(testing::run_in_unprivileged_child(
                    [&] { return ::chmod(installed.c_str(), 0777) == 0 ? 0 : 1; }),
                0);
    }
    // The user's own product starts, as the user, in its folder.
    EXPECT_EQ(launch_as_user(installed), "null") << c.what;
    std::ifstream launched(installed / "launched.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(launched), {}),
              installed.string() + "\n--autostart=on\n")
        << c.what;
    struct stat info {};
    ASSERT_EQ(::stat((installed / "launched.txt").c_str(), &info), 0) << c.what;
    EXPECT_EQ(info.st_uid, testing::kUnprivilegedUser) << c.what;

    as_other_user(c.swap);
    EXPECT_EQ(launch_as_user(installed), kProductOfAnotherUser) << c.what;
    EXPECT_FALSE(fs::exists(ran)) << c.what;
  }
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
