#include "setup/src/locations/proposals.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/os/registry.h"
#include "tests/support/bounded_child.h"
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

  // A folder's path has at most 32,767 UTF-16 units: with its NUL, a value of 65,536 bytes is
  // read, a longer one is not. The quotes around the folder are dropped as it is read.
  const std::size_t quotes = 32767 - product.size();
  const std::string quoted =
      std::string(quotes / 2, '"') + product + std::string(quotes - quotes / 2, '"');
  set_installed(os::kRegSz, utf16(quoted + std::string(1, '\0')));
  EXPECT_EQ(installed_dir(), product);
  set_installed(os::kRegSz, utf16(quoted + "\"" + std::string(1, '\0')));
  EXPECT_EQ(installed_dir(), std::nullopt);
}

// Runs setup_info in a child with a time limit and 512 MiB of room (bounded_child.h): the child
// passes when `check` accepts the answer and the lookup grew the peak resident memory by 16 MiB
// at most. Its exit code.
int info_in_capped_child(const std::function<bool(const SetupInfo&)>& check) {
  return testing::run_in_capped_child(
      [&] {
        std::optional<SetupInfo> info;
        const long grown = testing::peak_memory_growth_kib([&] { info = setup_info(); });
        std::fprintf(stderr, "the peak grew by %ld KiB\n", grown);
        return grown >= 0 && grown <= (16 << 10) && check(*info) ? 0 : 1;
      },
      std::size_t{512} << 20);
}

// Installed-folder values far larger than any folder's path (sparse, of 64 MiB, of 1 GiB + 10
// bytes, of 4 GiB - 2 bytes, in a file of 4 GiB + 2 bytes with its type, a size that 32 bits
// still name, and of 4 GiB + 10 bytes): the lookup answers at once, the value is absent, and it
// is never read. Growing the buffer to the value's size took memory in that size: a value of
// 1 GiB or more ended the lookup for want of it, and outside a child it filled the machine's
// memory for many seconds.
TEST_F(Proposals, HugeInstalledFolderValuesAnswerWithinBoundedMemory) {
  set_installed(os::kRegSz, {0, 0});
  const fs::path value = root_.path() / "config/kesselgrint/registry/HKEY_CURRENT_USER" /
                         "Software/KesselGrint/KesselGrint/@";
  for (const off_t data :
       {off_t{64} << 20, (off_t{1} << 30) + 10, (off_t{1} << 32) - 2, (off_t{1} << 32) + 10}) {
    ASSERT_EQ(::truncate(value.c_str(), 4 + data), 0);
    const int code = info_in_capped_child([](const SetupInfo& info) { return !info.installed; });
    EXPECT_EQ(code, 0) << "value of " << data << " bytes: " << testing::child_end_text(code);
  }
}

// The game list's path begins with the ProgramData variable, so it can lead anywhere: a named
// pipe there kept the lookup waiting for a writer for ever, and a link to /dev/zero or a sparse
// file of 4 GiB filled the memory. None gives a proposal beside the game, and the other proposals
// come at once all the same, as for a list past 1 MiB, far larger than any real one. A game list
// on another file system than the default folder (/proc here) shows that the list is read where
// it is a file.
TEST_F(Proposals, AGameListThatCannotBeReadAnswersAtOnceWithTheOtherProposals) {
  const std::string product = root_.mkdir("Apps/KesselGrint");
  root_.write("Apps/KesselGrint/kesselgrint.exe");
  set_installed(os::kRegSz, utf16(product));
  const fs::path list = root_.path() / "programdata/Riot Games/RiotClientInstalls.json";
  fs::create_directories(list.parent_path());
  // A game list naming a game on /proc, padded with white space to `size` bytes.
  const auto write_list = [&](std::size_t size) {
    std::string text = game_list(R"("/proc/League of Legends/":"x")");
    text.resize(size, ' ');
    root_.write("programdata/Riot Games/RiotClientInstalls.json", text);
    return true;
  };
  struct Case {
    std::string what;
    std::function<bool()> make;
    std::optional<std::string> beside_game;
  };
  const std::vector<Case> cases = {
      {"a game list of 1 MiB", [&] { return write_list(1 << 20); }, "/proc/KesselGrint"},
      {"a game list of 1 MiB and a byte", [&] { return write_list((1 << 20) + 1); }, std::nullopt},
      {"a named pipe", [&] { return ::mkfifo(list.c_str(), 0600) == 0; }, std::nullopt},
      {"a link to /dev/zero", [&] { return ::symlink("/dev/zero", list.c_str()) == 0; },
       std::nullopt},
      {"a sparse file of 4 GiB",
       [&] {
         root_.write("programdata/Riot Games/RiotClientInstalls.json");
         return ::truncate(list.c_str(), off_t{4} << 30) == 0;
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    fs::remove(list);
    ASSERT_TRUE(c.make()) << c.what;
    const int code = info_in_capped_child([&](const SetupInfo& info) {
      return info.installed == product && info.system.path == default_install_dir() &&
             (info.next_to_lol ? std::optional(info.next_to_lol->path) : std::nullopt) ==
                 c.beside_game;
    });
    EXPECT_EQ(code, 0) << c.what << ": " << testing::child_end_text(code);
  }
}

}  // namespace
}  // namespace kg::setup
