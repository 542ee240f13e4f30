// Installs that need administrator rights, with the real pkexec and a real polkitd. The cases run
// inside elevated_with_polkit.sh, which starts a system bus and polkitd in namespaces of their
// own and names two folders that only root can write: KG_ELEVATION_GRANTED, below which its rules
// let the unprivileged user (nobody) run the installer as root through pkexec, and
// KG_ELEVATION_REFUSED, below which they refuse it. Each install runs as that user, shut to the
// user's other processes as the program is (process_shield.h), and asks for the rights by
// itself. pkexec hands the installer an environment of its own, without the fake installer's
// settings, so the cases judge by what the installer leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/memory_file.h"
#include "platform/os/process_shield.h"
#include "platform/os/temp_folder.h"
#include "setup/src/install/installer_run.h"
#include "setup/src/install/public_key.h"
#include "setup/src/install/staging.h"
#include "tests/release_server/release_server.h"
#include "tests/support/install_home.h"
#include "tests/support/install_process.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/signed_release.h"
#include "tests/support/staged_file_changes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_child.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;

using testing::kInstallerPath;
const std::string kVerify = R"({"stage":"verify","done":0,"total":0})";
const std::string kInstall = R"({"stage":"install","done":0,"total":0})";
const std::string kDone = R"({"stage":"done","done":1,"total":1})";
// How long one install, pkexec's question to polkitd included, may take before it is ended.
constexpr std::chrono::seconds kInstallBound{120};

struct Outcome {
  std::vector<std::string> events;  // the payloads of "progress", in order
  std::string answer;               // "null", or the error text
  int exit_code = -1;               // of the install program
};

// What went wrong in a child that stages and runs the installer itself.
enum ChildFailure : int { kNoShield = 1, kNotStaged, kNotChanged, kNotRun, kInstallerFailed };

int report(ChildFailure failure, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return failure;
}

// The product's executable in `folder`: the owner of the file, none when no file is there.
std::optional<uid_t> product_owner(const fs::path& folder) {
  struct stat info {};
  if (::stat((folder / "kesselgrint.exe").c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return info.st_uid;
}

class ElevatedInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* granted = std::getenv("KG_ELEVATION_GRANTED");
    const char* refused = std::getenv("KG_ELEVATION_REFUSED");
    if (granted == nullptr || refused == nullptr)
      GTEST_SKIP() << "runs inside elevated_with_polkit.sh, which starts polkitd for pkexec";
    granted_ = granted;
    refused_ = refused;
    ASSERT_EQ(minisign_public_key_text(),
              testing::base64_encode(testing::read_file(testing::test_public_key_file())))
        << "the tests need the test key built in: configure with -DKG_MINISIGN_PUBLIC_KEY="
           "$(base64 -w0 tests/keys/test-minisign.pub)";
    const std::string signature = testing::publish_signed_installer(site_, KG_FAKE_INSTALLER);
    site_.write("desktop/latest.json",
                testing::release_manifest("https://kesselgrint.app/" + std::string(kInstallerPath),
                                          signature)
                    .dump());
    testing::use_install_home(env_, home_);
    fs::copy_file(server_.ca_file(), ca_file());
    fs::copy_file(KG_SHIELDED_INSTALL, install_program());
    home_.write("Desktop/KesselGrint.lnk", "shortcut");
    testing::give_to_unprivileged_user(home_.path());
  }

  // A fresh folder below `parent` that only root can write, and in it the install folder, with
  // a space in its path, not made yet.
  static fs::path install_folder_below(const std::string& parent) {
    std::string made = parent + "/install-XXXXXX";
    if (::mkdtemp(made.data()) == nullptr)
      ADD_FAILURE() << "no folder below " << parent;
    fs::permissions(made, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return fs::path(made) / "Kessel Grint" / "KesselGrint";
  }

  // One whole install into `folder` as the unprivileged user, with the program's own settings.
  Outcome install(const fs::path& folder) const {
    testing::InstallProcess process(
        {install_program(), server_.route_everything_here(), ca_file(), folder.string()},
        kInstallBound);
    Outcome outcome;
    for (std::optional<std::string> line; (line = process.next_line());) {
      if (line->starts_with("answer: ")) {
        outcome.answer = line->substr(8);
      } else {
        outcome.events.push_back(*line);
      }
    }
    outcome.exit_code = process.wait();
    return outcome;
  }

  std::string install_program() const { return (home_.path() / "shielded_install").string(); }
  std::string ca_file() const { return (home_.path() / "ca.pem").string(); }
  fs::path temp_folder() const {
    return home_.path() / "tmp" / ("kesselgrint-" + std::to_string(testing::kUnprivilegedUser));
  }
  std::vector<std::string> temp_leftovers() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(temp_folder(), ignored))
      names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path shortcut() const { return home_.path() / "Desktop" / "KesselGrint.lnk"; }

  std::string granted_;
  std::string refused_;
  testing::TempDir home_;
  testing::TempDir site_;
  testing::TempDir work_;
  testing::ScopedEnv env_;
  testing::ReleaseServer server_{site_.path(), work_.path()};
};

TEST_F(ElevatedInstall, AFolderOnlyRootCanWriteGetsTheInstallerRunAsRoot) {
  const fs::path folder = install_folder_below(granted_);
  const Outcome outcome = install(folder);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.answer, "null");
  ASSERT_GE(outcome.events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(outcome.events.end() - 3, outcome.events.end()),
            (std::vector<std::string>{kVerify, kInstall, kDone}));
  // The installer got "/S" and the whole folder after "/D=", spaces and all, and ran as root.
  EXPECT_EQ(product_owner(folder), std::optional<uid_t>(0));
  EXPECT_EQ(temp_leftovers(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(shortcut())) << "the declined shortcut goes after a success";
}

TEST_F(ElevatedInstall, ARefusalAnswersSoAndLeavesNothingStaged) {
  const fs::path folder = install_folder_below(refused_);
  const Outcome outcome = install(folder);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.answer, kElevationRefused);
  ASSERT_FALSE(outcome.events.empty());
  EXPECT_EQ(outcome.events.back(), kInstall);
  EXPECT_FALSE(fs::exists(folder.parent_path()));
  EXPECT_EQ(temp_leftovers(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(shortcut()));
}

// In a child that has become the unprivileged user and shut the user's other processes out, as
// the program does: stages the verified installer, makes `change` to the staged file as another
// program of the user would, and runs the installer elevated into `folder`.
int stage_change_and_run_elevated(const std::string& bytes, const testing::StagedFileChange& change,
                                  const std::string& other_program, const fs::path& folder,
                                  const RunSettings& run) {
  ::alarm(static_cast<unsigned>(kInstallBound.count()));
  if (Status shield = os::shield_process(); !shield)
    return report(kNoShield, shield.error());
  const Result<std::string> temp = os::user_temp_folder();
  if (!temp)
    return report(kNotStaged, temp.error());
  Result<os::MemoryFile> download = os::MemoryFile::create("elevated install test");
  if (!download ||
      !download->append({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}))
    return report(kNotStaged, "no memory file for the download");
  Result<os::SealedMemoryFile> sealed = std::move(*download).seal();
  if (!sealed)
    return report(kNotStaged, sealed.error());
  const fs::path path = fs::path(*temp) / "KesselGrint_1.4.2_installer.exe";
  Result<DownloadedInstaller> staged = stage_installer(std::move(*sealed), path.string());
  if (!staged)
    return report(kNotStaged, staged.error());
  if (!change.make(path, other_program))
    return report(kNotChanged, change.what + " failed");
  const Result<std::uint32_t> code =
      run_installer_blocking({std::move(*staged), folder.string(), /*elevate=*/true}, run);
  if (!code)
    return report(kNotRun, code.error());
  if (*code != 0)
    return report(kInstallerFailed, "the installer ended with " + std::to_string(*code));
  return 0;
}

TEST_F(ElevatedInstall, TheVerifiedInstallerRunsWhateverBecomesOfTheStagedFile) {
  const std::string bytes = testing::read_file(KG_FAKE_INSTALLER);
  const fs::path marker = home_.path() / "other-program-ran";
  const std::string other = "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 9\n";
  RunSettings run;
  run.running_product = "kgp-" + std::to_string(::getpid());
  for (const testing::StagedFileChange& change : testing::staged_file_changes()) {
    const fs::path folder = install_folder_below(granted_);
    const int failure = testing::run_in_unprivileged_child(
        [&] { return stage_change_and_run_elevated(bytes, change, other, folder, run); });
    EXPECT_EQ(failure, 0) << change.what;
    EXPECT_FALSE(fs::exists(marker)) << change.what;
    EXPECT_EQ(product_owner(folder), std::optional<uid_t>(0)) << change.what;
    EXPECT_EQ(temp_leftovers(), std::vector<std::string>{}) << change.what;
  }
}

}  // namespace
}  // namespace kg::setup
