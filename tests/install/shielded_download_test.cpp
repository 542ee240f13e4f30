// A process of the same user that writes into the download's memory file while it downloads
// never gets its bytes run. The install runs in a process of its own as an unprivileged user,
// shielded as the program is (shielded_install), while the release server holds the download
// halfway; an attacker process of that user then tries to open every memory file of the
// installing process for writing and to write a program of its own over the installer's start.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/release_server/release_server.h"
#include "tests/support/install_home.h"
#include "tests/support/install_process.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/signed_release.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_child.h"
#include "tests/support/unprivileged_temp_dir.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::kInstallerPath;
constexpr std::string_view kDamaged = "the download is damaged or was not signed by KesselGrint";

// What the attacker managed, one bit each.
enum Reach : int { kListsFiles = 1, kFindsMemoryFile = 2, kOpensIt = 4, kWritesIt = 8 };

// Tries to write `program` over the start of every memory file of process `pid`.
int write_into_memory_files(pid_t pid, const std::string& program) {
  const std::string files = "/proc/" + std::to_string(pid) + "/fd";
  DIR* folder = ::opendir(files.c_str());
  if (folder == nullptr)
    return 0;
  int reach = kListsFiles;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string file = files + "/" + entry->d_name;
    char target[256] = {};
    if (::readlink(file.c_str(), target, sizeof target - 1) < 0 ||
        !std::string_view(target).starts_with("/memfd:"))
      continue;
    reach |= kFindsMemoryFile;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
      continue;
    reach |= kOpensIt;
    if (::pwrite(fd, program.data(), program.size(), 0) == static_cast<ssize_t>(program.size()))
      reach |= kWritesIt;
    ::close(fd);
  }
  ::closedir(folder);
  return reach;
}

class ShieldedDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string signature = testing::publish_signed_installer(site_, KG_FAKE_INSTALLER);
    site_.write("desktop/latest.json",
                testing::release_manifest(
                    "https://kesselgrint.app/gated/" + std::string(kInstallerPath), signature)
                    .dump());
    fs::copy_file(server_.ca_file(), home_.path() / "ca.pem");
    // The user runs its own copy, whatever folder the checkout is in.
    fs::copy_file(KG_SHIELDED_INSTALL, installer_program());
    testing::use_install_home(env_, home_);
  }

  std::string installer_program() const { return (home_.path() / "shielded_install").string(); }

  // Hands the home folder to the unprivileged user; the reason why that user cannot install
  // with it, if it cannot.
  std::optional<std::string> why_the_user_cannot_install() const {
    if (std::optional<std::string> reason = home_.why_unreachable())
      return reason;
    testing::give_to_unprivileged_user(home_.path());
    const std::string home = home_.str();
    const std::string ca = (home_.path() / "ca.pem").string();
    const std::string program = installer_program();
    const int reach = testing::run_in_unprivileged_child([&] {
      if (::access(program.c_str(), X_OK) != 0)
        return 1;
      return ::access(home.c_str(), W_OK) == 0 && ::access(ca.c_str(), R_OK) == 0 ? 0 : 2;
    });
    switch (reach) {
      case 0:
        return std::nullopt;
      case 1:
        return "the unprivileged user cannot run " + installer_program();
      case 2:
        return "the unprivileged user cannot use the temporary folder " + home;
      default:
        return "no process can be made to run as an unprivileged user (exit code " +
               std::to_string(reach) + ")";
    }
  }

  struct Outcome {
    int reach = 0;
    std::string answer;
  };

  // Installs while an attacker of the same user writes `program_` into the install's memory
  // files with the download held halfway.
  Outcome install_under_attack(bool shielded) {
    std::vector<std::string> arguments = {installer_program(), server_.route_everything_here(),
                                          (home_.path() / "ca.pem").string(), folder()};
    if (!shielded)
      arguments.push_back("--unshielded");
    testing::InstallProcess install(arguments);
    Outcome outcome{.reach = -1};
    // Halfway: the last block before the server holds the rest; the install has hashed what it
    // has, and the memory file is not sealed yet.
    for (std::optional<std::string> line; (line = install.next_line());) {
      const json event = json::parse(*line, nullptr, false);
      if (event.is_object() && event["total"] > 0 &&
          event["done"].get<std::uint64_t>() >= event["total"].get<std::uint64_t>() / 2)
        break;
      if (line->starts_with("answer: ")) {
        ADD_FAILURE() << "the install ended before it was halfway: " << *line;
        return outcome;
      }
    }
    outcome.reach = testing::run_in_unprivileged_child(
        [&] { return write_into_memory_files(install.pid(), program_); });
    server_.open_gate();
    for (std::optional<std::string> line; (line = install.next_line());) {
      if (line->starts_with("answer: "))
        outcome.answer = line->substr(8);
    }
    EXPECT_EQ(install.wait(), 0);
    return outcome;
  }

  std::string folder() const { return (home_.path() / "KesselGrint").string(); }

  testing::UnprivilegedTempDir home_;
  testing::TempDir site_;
  testing::TempDir work_;
  testing::ScopedEnv env_;
  testing::ReleaseServer server_{site_.path(), work_.path()};
  const fs::path marker_ = home_.path() / "attacker-ran";
  const std::string program_ = "#!/bin/sh\ntouch '" + marker_.string() + "'\nexit 0\n";
};

TEST_F(ShieldedDownload, AnotherProcessOfTheUserNeverGetsItsBytesRun) {
  if (const std::optional<std::string> reason = why_the_user_cannot_install())
    GTEST_SKIP() << reason.value();

  // The control: without the shield the attacker finds the memory file and writes into it.
  const Outcome unshielded = install_under_attack(false);
  EXPECT_EQ(unshielded.reach, kListsFiles | kFindsMemoryFile | kOpensIt | kWritesIt);

  fs::remove(marker_);
  fs::remove_all(folder());
  fs::remove(home_.path() / "installer-arguments");
  const Outcome shielded = install_under_attack(true);
  EXPECT_EQ(shielded.reach, 0) << "the attacker reached into the installing process";
  EXPECT_FALSE(fs::exists(marker_)) << "the attacker's bytes ran";
  if (shielded.answer == "null") {
    // The signed installer ran and installed its product.
    std::ifstream log(home_.path() / "installer-arguments");
    std::string program, silent, target;
    std::getline(log, program), std::getline(log, silent), std::getline(log, target);
    EXPECT_EQ(silent, "/S");
    EXPECT_EQ(target, "/D=" + folder());
    EXPECT_NE(testing::read_file(folder() + "/kesselgrint.exe").find("KesselGrint stand-in"),
              std::string::npos);
  } else {
    EXPECT_EQ(shielded.answer, kDamaged);
  }
}

}  // namespace
}  // namespace kg::setup
