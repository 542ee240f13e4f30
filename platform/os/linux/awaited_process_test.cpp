#include "platform/os/awaited_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HeldProgram : public ::testing::Test {
 protected:
  // Writes a program file and holds it.
  HeldFile hold(const std::string& name, const std::string& content) {
    const std::string path = (dir_.path() / name).string();
    EXPECT_TRUE(write_program_file(path, as_bytes(content)));
    auto held = HeldFile::open(path);
    EXPECT_TRUE(held);
    return std::move(*held);
  }
  static std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir_.write(name, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  testing::TempDir dir_;
};

TEST_F(HeldProgram, RunsTheHeldFileNotWhatTookItsName) {
  const std::string record = (dir_.path() / "args").string();
  HeldFile held = hold("installer", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record + "'\nexit 7\n");
  const std::string path = (dir_.path() / "installer").string();
  // Another file takes the name: the held one still runs.
  ASSERT_TRUE(write_program_file(path + ".other", as_bytes("#!/bin/sh\nexit 9\n")));
  fs::rename(path + ".other", path);

  auto code = run_held_file_and_wait(held, path, {"/S", "/D=/opt/Kessel Grint"});
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, 7u);
  EXPECT_EQ(read_text(record), "/S|/D=/opt/Kessel Grint|");
}

TEST_F(HeldProgram, ExitCodesAreUnsignedAndASignalCountsAs128Plus) {
  HeldFile high = hold("high", "#!/bin/sh\nexit 200\n");
  EXPECT_EQ(*run_held_file_and_wait(high, "high", {}), 200u);
  HeldFile killed = hold("killed", "#!/bin/sh\nkill -KILL $$\n");
  EXPECT_EQ(*run_held_file_and_wait(killed, "killed", {}), 128u + SIGKILL);
}

TEST_F(HeldProgram, AFileThatCannotRunGivesTheOsText) {
  HeldFile not_a_program = hold("data", "just some bytes\n");
  auto code = run_held_file_and_wait(not_a_program, "data", {});
  ASSERT_FALSE(code);
  EXPECT_EQ(code.error(), "Exec format error (os error 8)");
}

TEST_F(HeldProgram, ElevatedStartGoesThroughTheHelper) {
  const std::string record = (dir_.path() / "args").string();
  HeldFile held = hold("installer", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record + "'\nexit 3\n");
  const ElevationSettings granting{script("grant", "exec \"$@\"\n")};
  EXPECT_EQ(run_held_file_elevated_and_wait(held, {"/S", "/D=x y"}, granting), 3u);
  EXPECT_EQ(read_text(record), "/S|/D=x y|");

  // pkexec's answers for a refusal (126) and for no way to ask (127), and a missing helper.
  for (const char* refusal : {"exit 126\n", "exit 127\n"}) {
    const ElevationSettings refusing{script("refuse", refusal)};
    EXPECT_EQ(run_held_file_elevated_and_wait(held, {}, refusing), std::nullopt) << refusal;
  }
  const ElevationSettings missing{(dir_.path() / "no-such-helper").string()};
  EXPECT_EQ(run_held_file_elevated_and_wait(held, {}, missing), std::nullopt);
}

}  // namespace
}  // namespace kg::os
