#include "platform/os/awaited_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/os/detached_process.h"
#include "platform/os/linux/program_descriptor.h"
#include "platform/os/process_shield.h"
#include "platform/os/temp_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_child.h"
#include "tests/support/unprivileged_temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SealedProgram : public ::testing::Test {
 protected:
  // A sealed memory file that holds `content`.
  static SealedMemoryFile seal(const std::string& content) {
    auto file = MemoryFile::create("test program");
    EXPECT_TRUE(file);
    EXPECT_TRUE(file->append(as_bytes(content)));
    auto sealed = std::move(*file).seal();
    EXPECT_TRUE(sealed);
    return std::move(*sealed);
  }
  static std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }
  std::string script(const std::string& name, const std::string& body) {
    std::string path = dir_.write(name, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  testing::TempDir dir_;
};

TEST_F(SealedProgram, RunsScriptsAndProgramsWithTheirArguments) {
  const std::string record = (dir_.path() / "args").string();
  SealedMemoryFile program = seal("#!/bin/sh\nprintf '%s|' \"$@\" > '" + record + "'\nexit 7\n");
  auto code = run_program_and_wait(program, "installer", {"/S", "/D=/opt/Kessel Grint"});
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, 7u);
  EXPECT_EQ(read_text(record), "/S|/D=/opt/Kessel Grint|");

  // A compiled program runs from its sealed copy as well.
  SealedMemoryFile shell = seal(read_text("/bin/sh"));
  EXPECT_EQ(run_program_and_wait(shell, "sh", {"-c", "exit 5"}).value(), 5u);
}

TEST_F(SealedProgram, ExitCodesAreUnsignedAndASignalCountsAs128Plus) {
  SealedMemoryFile high = seal("#!/bin/sh\nexit 200\n");
  EXPECT_EQ(*run_program_and_wait(high, "high", {}), 200u);
  SealedMemoryFile killed = seal("#!/bin/sh\nkill -KILL $$\n");
  EXPECT_EQ(*run_program_and_wait(killed, "killed", {}), 128u + SIGKILL);
}

TEST_F(SealedProgram, AFailedStartGivesTheOsTextAndLeavesNoChild) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"just some bytes\n", "Exec format error (os error 8)"},
      {"#!/no/such/interpreter\n", "No such file or directory (os error 2)"},
  };
  for (const auto& [content, error] : cases) {
    SealedMemoryFile not_a_program = seal(content);
    auto code = run_program_and_wait(not_a_program, "data", {});
    ASSERT_FALSE(code) << content;
    EXPECT_EQ(code.error(), error) << content;
    // The child that could not start its program is reaped already.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << content;
    EXPECT_EQ(errno, ECHILD) << content;
  }
}

// Nothing of the program's file stays open in a compiled program (a script's interpreter keeps
// the one descriptor it reads the script through). A copy of the shell lists what its own
// descriptors lead to.
TEST_F(SealedProgram, NoDescriptorOfItsFileStaysOpenInACompiledProgram) {
  const std::string record = (dir_.path() / "files").string();
  SealedMemoryFile shell = seal(read_text("/bin/sh"));
  const std::string list =
      "for f in /proc/$$/fd/*; do readlink \"$f\" || :; done > '" + record + "'";
  ASSERT_EQ(run_program_and_wait(shell, "sh", {"-c", list}).value(), 0u);
  const Result<std::string> temp_folder = user_temp_folder();
  ASSERT_TRUE(temp_folder) << temp_folder.error();
  std::istringstream files(read_text(record));
  int listed = 0;
  for (std::string target; std::getline(files, target); ++listed) {
    EXPECT_FALSE(target.starts_with("/memfd:")) << target;
    EXPECT_FALSE(target.starts_with(*temp_folder + "/")) << target;
  }
  EXPECT_GE(listed, 3);
}

// Where memory files cannot run, the program runs from an unnamed copy, which no one can link
// into a folder to keep it or to open it by name.
TEST_F(SealedProgram, TheCopyToRunCanNeverBeGivenAName) {
  SealedMemoryFile sealed = seal("#!/bin/sh\nexit 0\n");
  Result<ProgramDescriptor> program = ProgramDescriptor::open(sealed);
  ASSERT_TRUE(program) << program.error();
  if (program->get() == static_cast<int>(sealed.native_handle()))
    GTEST_SKIP() << "memory files run here: the program runs without a copy";
  const Result<std::string> temp_folder = user_temp_folder();
  ASSERT_TRUE(temp_folder) << temp_folder.error();
  const std::string name = *temp_folder + "/named-copy";
  const std::string self = "/proc/self/fd/" + std::to_string(program->get());
  EXPECT_NE(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_NE(::linkat(program->get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists(name));
  fs::remove(name);
}

// A process of the user can mount a FUSE file system over a folder of its own, the temporary
// folder included; its server sees the copy written and can serve the compare the sealed bytes
// and the start another program. without_executable_memory_files.sh makes two such folders: a
// FUSE mount of bindfs, and one of a server that does just that (serving_fuse.py), whose other
// program leaves the mark it names.
TEST_F(SealedProgram, NoCopyToRunIsMadeOnAFuseFileSystem) {
  const char* bindfs = std::getenv("KG_FUSE_TMPDIR");
  const char* serving = std::getenv("KG_SERVING_FUSE_TMPDIR");
  const char* served_mark = std::getenv("KG_SERVED_PROGRAM_MARK");
  if (bindfs == nullptr || serving == nullptr || served_mark == nullptr)
    GTEST_SKIP() << "runs only where memory files cannot run and FUSE folders are given";
  const std::string record = (dir_.path() / "ran").string();
  // Longer than the other program, which the server serves in the copy's length.
  const SealedMemoryFile program =
      seal("#!/bin/sh\n# " + std::string(200, 'x') + "\ntouch '" + record + "'\n");
  const std::string refused =
      "the temporary folder is not on a file system that programs can safely run from";
  for (const char* folder : {bindfs, serving}) {
    testing::ScopedEnv env;
    env.set("TMPDIR", folder);
    {
      const Result<ProgramDescriptor> copy = ProgramDescriptor::open(program);
      EXPECT_EQ(copy ? std::string("a copy to run") : copy.error(), refused) << folder;
    }
    const Result<std::uint32_t> ran = run_program_and_wait(program, "installer", {});
    EXPECT_EQ(ran ? "exit code " + std::to_string(*ran) : ran.error(), refused) << folder;
    EXPECT_FALSE(fs::exists(record)) << folder;
    EXPECT_FALSE(fs::exists(served_mark)) << folder << ": the server's program ran";
  }
}

// The helper stands in for pkexec: it runs the program it is handed in its own place. A copy of
// the shell is the program, since a script cannot run elevated.
TEST_F(SealedProgram, TheElevatedStartHandsTheHelperTheProgramAsItsDescriptor3) {
  const std::string record = (dir_.path() / "args").string();
  const std::string handed = (dir_.path() / "handed").string();
  SealedMemoryFile shell = seal(read_text("/bin/sh"));
  const std::vector<std::string> arguments{"-c", "printf '%s|' \"$@\" > '" + record + "'; exit 3",
                                           "sh", "/S", "/D=x y"};
  const ElevationSettings granting{
      script("grant", "printf '%s' \"$1\" > '" + handed + "'\nexec \"$@\"\n")};
  using Code = std::optional<std::uint32_t>;
  EXPECT_EQ(run_program_elevated_and_wait(shell, arguments, granting).value(), Code(3));
  EXPECT_EQ(read_text(handed), "/proc/self/fd/3");
  EXPECT_EQ(read_text(record), "/S|/D=x y|");

  // pkexec's answers for a refusal (126) and for no way to ask (127), and a missing helper.
  for (const char* refusal : {"exit 126\n", "exit 127\n"}) {
    const ElevationSettings refusing{script("refuse", refusal)};
    EXPECT_EQ(run_program_elevated_and_wait(shell, {}, refusing).value(), Code()) << refusal;
  }
  const ElevationSettings missing{(dir_.path() / "no-such-helper").string()};
  EXPECT_EQ(run_program_elevated_and_wait(shell, {}, missing).value(), Code());

  // The same codes from the program itself, once the helper started it, are its own.
  for (const std::uint32_t code : {126u, 127u}) {
    const std::vector<std::string> exiting{"-c", "exit " + std::to_string(code)};
    EXPECT_EQ(run_program_elevated_and_wait(shell, exiting, granting).value(), Code(code));
  }
}

// pkexec closes every descriptor past the standard ones as it starts the program, so a script's
// interpreter would find nothing to read: a script counts as refused, and nothing is asked.
TEST_F(SealedProgram, AScriptIsRefusedElevationWithoutAsking) {
  const std::string asked = (dir_.path() / "asked").string();
  const ElevationSettings granting{script("grant", "touch '" + asked + "'\nexec \"$@\"\n")};
  SealedMemoryFile program = seal("#!/bin/sh\nexit 0\n");
  EXPECT_EQ(run_program_elevated_and_wait(program, {}, granting).value(),
            std::optional<std::uint32_t>());
  EXPECT_FALSE(fs::exists(asked));
}

TEST_F(SealedProgram, AnArgumentWithANulStartsNothing) {
  const std::string record = (dir_.path() / "ran").string();
  SealedMemoryFile program = seal("#!/bin/sh\ntouch '" + record + "'\n");
  const std::vector<std::string> arguments{"/S", std::string("/D=/opt/Kessel") + '\0' + "/x"};
  auto plain = run_program_and_wait(program, "installer", arguments);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "Invalid argument (os error 22)");
  const ElevationSettings granting{script("grant", "exec \"$@\"\n")};
  auto elevated = run_program_elevated_and_wait(program, arguments, granting);
  ASSERT_FALSE(elevated);
  EXPECT_EQ(elevated.error(), "Invalid argument (os error 22)");
  EXPECT_FALSE(fs::exists(record));
}

// A process shut to other processes of its user (process_shield.h) is shut to its own children
// as well: they start their programs without reading anything of its /proc.
TEST_F(SealedProgram, AShieldedUnprivilegedProcessStillStartsPrograms) {
  const testing::UnprivilegedTempDir place;
  if (const std::optional<std::string> reason = place.why_unreachable())
    GTEST_SKIP() << *reason;
  const std::string folder = place.mkdir("shared");
  fs::permissions(folder, fs::perms::all);
  const std::string launched = folder + "/launched";
  // The user's temporary folder is one it can write: where the kernel forbids executable memory
  // files, the program runs from a file there.
  testing::ScopedEnv env;
  env.set("TMPDIR", folder);
  const int code = testing::run_in_unprivileged_child([&] {
    if (!shield_process())
      return 1;
    SealedMemoryFile program = seal("#!/bin/sh\n[ \"$1\" = /S ] && exit 7\n");
    Result<std::uint32_t> ran = run_program_and_wait(program, "installer", {"/S"});
    if (!ran || *ran != 7)
      return 2;
    // As launch and open_url start theirs.
    if (!start_detached({"/bin/sh", {"-c", "touch '" + launched + "'"}, std::nullopt}))
      return 3;
    return 0;
  });
  ASSERT_EQ(code, 0);
  // The detached program runs in its own time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(launched) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(launched));
}

}  // namespace
}  // namespace kg::os
