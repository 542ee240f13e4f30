#include "setup/src/locations/proposals.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/os/registry.h"
#include "tests/support/temp_dir.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
constexpr auto W = os::PathStyle::windows;
constexpr auto P = os::PathStyle::posix;

std::string game_list(const std::string& keys_json) {
  return R"({"associated_client":{)" + keys_json + R"(},"patchlines":{}})";
}

TEST(NextToLol, GameListRules) {
  struct Case {
    std::string list;
    std::string default_dir;
    os::PathStyle style;
    std::optional<std::string> expected;
  };
  const std::string c_default = "C:\\Users\\x\\AppData\\Local\\KesselGrint";
  const std::vector<Case> cases = {
      {game_list(R"("D:/Riot Games/League of Legends/":"r")"), c_default, W,
       "D:\\Riot Games\\KesselGrint"},
      {game_list(R"("D:/Riot Games/League of Legends":"r")"), c_default, W,
       "D:\\Riot Games\\KesselGrint"},
      {game_list(R"("C:/Riot Games/League of Legends/":"r")"), c_default, W, std::nullopt},
      {game_list(R"("c:/Riot Games/League of Legends/":"r")"), c_default, W, std::nullopt},
      {game_list(R"("E:/Games/LEAGUE OF LEGENDS (PBE)/":"r")"), c_default, W,
       "E:\\Games\\KesselGrint"},
      {game_list(R"("E:/Games/League_of_Legends/":"r")"), c_default, W, std::nullopt},
      {game_list(R"("D:/League of Legends":"r")"), c_default, W, "D:\\KesselGrint"},
      {game_list(R"("D:/":"r","league of legends":"x")"), c_default, W, "KesselGrint"},
      {game_list(R"("E:/League of Legends/":"r","D:/League of Legends/":"r")"), c_default, W,
       "D:\\KesselGrint"},
      {game_list(R"("e:/League of Legends/":"r","E:/x/League of Legends/":"r")"), c_default, W,
       "E:\\x\\KesselGrint"},
      {game_list(R"("D:/Riot Games/VALORANT/live/":"r")"), c_default, W, std::nullopt},
      // POSIX folders are compared by the file system they lie on; /proc is one of its own.
      {game_list(R"("/proc/League of Legends/":"r")"), "/procs-missing/KesselGrint", P,
       "/proc/KesselGrint"},
      {game_list(R"("//proc/League of Legends":"r")"), "/proc/x/KesselGrint", P, std::nullopt},
      {game_list(R"("/home/u/League of Legends":"r")"), "/home/u/.local/share/KesselGrint", P,
       std::nullopt},
      {game_list(R"("/League of Legends":"r")"), "/proc/KesselGrint", P, "/KesselGrint"},
      {"\xEF\xBB\xBF" + game_list(R"("D:/League of Legends":"r")"), c_default, W, std::nullopt},
      {game_list(R"("D:/League of Legends":"r")") + " x", c_default, W, std::nullopt},
      {game_list(R"("D:/Riot Games/League of Legends":"r")") + "\0 trailing garbage"s, c_default, W,
       std::nullopt},
      {R"({"associated_client":["D:/League of Legends"]})", c_default, W, std::nullopt},
      {R"(["D:/League of Legends"])", c_default, W, std::nullopt},
      {R"({"other":{"D:/League of Legends":1}})", c_default, W, std::nullopt},
      {"{\"associated_client\":{\"D:/League of Legends\xFF\":1}}", c_default, W, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_to_lol_from_game_list(c.list, c.default_dir, c.style), c.expected) << c.list;
  }
}

std::vector<std::uint8_t> utf16(const std::string& text) {
  const std::string bytes = utf8_to_utf16le(text);
  return {bytes.begin(), bytes.end()};
}

TEST(InstalledDirText, DecodesRegistryStrings) {
  struct Case {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {os::kRegSz, utf16(std::string("D:\\Apps\\KesselGrint\0", 20)), "D:\\Apps\\KesselGrint"},
      {os::kRegSz, utf16("\"D:\\Apps\\KesselGrint\""), "D:\\Apps\\KesselGrint"},
      {os::kRegSz, utf16("D:\\Apps\\KesselGrint\\"), "D:\\Apps\\KesselGrint\\"},
      {os::kRegExpandSz, utf16("%LOCALAPPDATA%\\KesselGrint"), "%LOCALAPPDATA%\\KesselGrint"},
      {os::kRegMultiSz, utf16(std::string("C:\\a\0C:\\b\0\0", 11)), "C:\\a\nC:\\b"},
      {os::kRegDword, {1, 0, 0, 0}, std::nullopt},
      {os::kRegBinary, utf16("C:\\a"), std::nullopt},
      {os::kRegSz, {'C', 0, 0x00, 0xD8, ':', 0}, "C\xEF\xBF\xBD:"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(installed_dir_text(c.type, c.data), c.text);
}

class Proposals : public ::testing::Test {
 protected:
  testing::TempDir root_;
  testing::ScopedEnv env_;
  void SetUp() override {
    env_.set("XDG_CONFIG_HOME", root_.mkdir("config"))
        .set("LOCALAPPDATA", root_.mkdir("local"))
        .set("ProgramData", root_.mkdir("programdata"));
  }
  void set_installed(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    ASSERT_TRUE(os::set_registry_value("Software\\KesselGrint\\KesselGrint", "", type, data));
  }
};

TEST_F(Proposals, NothingFoundGivesOnlyTheDefaultFolder) {
  const SetupInfo info = setup_info();
  EXPECT_EQ(info.installed, std::nullopt);
  EXPECT_EQ(info.system.path, root_.str() + "/local/KesselGrint");
  EXPECT_TRUE(info.system.writable);
  EXPECT_EQ(info.next_to_lol, std::nullopt);
  const std::string json = serialize_setup_info(info);
  EXPECT_TRUE(json.starts_with(R"({"installed":null,"system":{"path":")")) << json;
  EXPECT_TRUE(json.ends_with(R"(,"writable":true,"drive":")" + info.system.drive +
                             R"("},"nextToLol":null})"))
      << json;
}

TEST_F(Proposals, FallbacksWhenVariablesAreUnset) {
  env_.set("LOCALAPPDATA", std::nullopt).set("XDG_DATA_HOME", std::nullopt);
  env_.set("XDG_DATA_HOME", root_.str() + "/xdg");
  EXPECT_EQ(default_install_dir(), root_.str() + "/xdg/KesselGrint");
  env_.set("XDG_DATA_HOME", std::nullopt).set("HOME", "/home/someone");
  EXPECT_EQ(default_install_dir(), "/home/someone/.local/share/KesselGrint");
  env_.set("HOME", std::nullopt);
  EXPECT_EQ(default_install_dir(), "/opt/KesselGrint");
  env_.set("LOCALAPPDATA", "");
  EXPECT_EQ(default_install_dir(), "KesselGrint");
  env_.set("LOCALAPPDATA", "C:\\Users\\x\\AppData\\Local");
  EXPECT_EQ(default_install_dir(W), "C:\\Users\\x\\AppData\\Local\\KesselGrint");
}

TEST_F(Proposals, GameListBesideTheDefaultFolder) {
  const std::string games = root_.mkdir("other-drive/Games/League of Legends");
  root_.write("programdata/Riot Games/RiotClientInstalls.json",
              game_list("\"" + games + "/\":\"x\""));
  // Both folders lie on one file system: no second proposal.
  EXPECT_EQ(next_to_lol_dir(default_install_dir()), std::nullopt);
  EXPECT_EQ(next_to_lol_dir("C:\\Users\\x\\KesselGrint"),
            root_.str() + "/other-drive/Games/KesselGrint");
}

TEST_F(Proposals, InstalledFolderFromTheRegistry) {
  const std::string product = root_.mkdir("Apps/KesselGrint");
  root_.write("Apps/KesselGrint/kesselgrint.exe");
  const std::string empty = root_.mkdir("Apps/Empty");
  root_.mkdir("Apps/Empty/kesselgrint.exe");  // a folder of that name does not count

  set_installed(os::kRegSz, utf16("\"" + product + "\"" + std::string(1, '\0')));
  EXPECT_EQ(installed_dir(), product);
  EXPECT_EQ(setup_info().installed, product);

  set_installed(os::kRegSz, utf16(empty));
  EXPECT_EQ(installed_dir(), std::nullopt);
  set_installed(os::kRegDword, {1, 0, 0, 0});
  EXPECT_EQ(installed_dir(), std::nullopt);
  set_installed(os::kRegMultiSz, utf16(product + std::string(1, '\0') + product));
  EXPECT_EQ(installed_dir(), std::nullopt);

  // Longer than the first buffer of 2,048 bytes: read whole after the second query.
  const std::string padded = product + std::string(1500, '/');
  set_installed(os::kRegSz, utf16(padded));
  EXPECT_EQ(installed_dir(), padded);
}

// A figure of this process's from /proc/self/status, in KiB ("VmHWM", "VmSize").
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":"))
      return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// An installed-folder value far larger than any folder name (sparse files of 64 MiB and of
// 4 GiB + 10 bytes): the lookup answers, a value that no 32-bit size can name is absent, and the
// memory a lookup takes stays within the value read once and its text (about twice the value);
// reading the file whole took more than that, and a value past 4 GiB crashed the lookup. Each
// lookup runs in a child whose address space is capped, so that reading a value whole ends the
// child instead of filling the machine's memory.
TEST_F(Proposals, HugeInstalledFolderValuesAnswerWithinBoundedMemory) {
  set_installed(os::kRegSz, {0, 0});
  const fs::path value = root_.path() / "config/kesselgrint/registry/HKEY_CURRENT_USER" /
                         "Software/KesselGrint/KesselGrint/@";
  struct Case {
    off_t data;
    long most_kib;  // growth of the peak resident memory the lookup may cause
  };
  for (const Case& c :
       {Case{off_t{64} << 20, (2 * 64 + 16) << 10}, Case{(off_t{1} << 32) + 10, 16 << 10}}) {
    ASSERT_EQ(::truncate(value.c_str(), 4 + c.data), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlim_t cap = (static_cast<rlim_t>(status_kib("VmSize")) << 10) + (rlim_t{512} << 20);
      const rlimit limit{cap, cap};
      ::setrlimit(RLIMIT_AS, &limit);
      // Writing 5 resets the peak to what is resident now.
      std::ofstream("/proc/self/clear_refs") << "5";
      const long before = status_kib("VmHWM");
      const SetupInfo info = setup_info();
      const long grown = status_kib("VmHWM") - before;
      std::fprintf(stderr, "value of %lld bytes: the peak grew by %ld KiB\n",
                   static_cast<long long>(c.data), grown);
      std::_Exit(info.installed == std::nullopt && before > 0 && grown <= c.most_kib ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "value of " << c.data << " bytes, wait status " << status;
  }
}

}  // namespace
}  // namespace kg::setup
