#include "platform/os/detached_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/asked_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_child.h"
#include "tests/support/unprivileged_temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

// Waits up to ten seconds for a file that a child writes.
std::string wait_for_file(const fs::path& file) {
  for (int i = 0; i < 1000 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Process, StartsWithArgumentsInItsWorkingFolder) {
  testing::TempDir dir;
  const std::string script = dir.write(
      "record.sh",
      "#!/bin/sh\nprintf '%s|%s|%s' \"$PWD\" \"$1\" \"$#\" > out.tmp && mv out.tmp out\n");
  fs::permissions(script, fs::perms::owner_all);
  const std::string work = dir.mkdir("work dir");
  ASSERT_TRUE(start_detached({.program = script, .arguments = {"a b;$(x)"}, .working_dir = work}));
  EXPECT_EQ(wait_for_file(fs::path(work) / "out"), work + "|a b;$(x)|1");
}

// A program named by a relative path is the one beside this process's folder, also when the
// child starts in another folder; the child gets no descriptor beyond the standard three.
TEST(Process, RelativeProgramAndOnlyStandardDescriptors) {
  testing::TempDir dir;
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 3);
  const std::string script = dir.write(
      "bin/record.sh", "#!/bin/sh\nif [ -e /proc/$$/fd/" + std::to_string(inherited) +
                           " ]; then s=open; else s=closed; fi\n"
                           "printf '%s|%s' \"$PWD\" \"$s\" > out.tmp && mv out.tmp out\n");
  fs::permissions(script, fs::perms::owner_all);
  const std::string work = dir.mkdir("work");
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const Status started = start_detached({.program = "bin/record.sh", .working_dir = work});
  fs::current_path(previous);
  ::close(inherited);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(wait_for_file(fs::path(work) / "out"), work + "|closed");
}

TEST(Process, StartErrors) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("PATH", dir.str());
  EXPECT_EQ(start_detached({.program = "no-such-program-kg"}).error(), "program not found");
  EXPECT_EQ(start_detached({.program = (dir.path() / "missing.exe").string()}).error(),
            "No such file or directory (os error 2)");

  const std::string tool = dir.write("tool", "#!/bin/sh\n");
  fs::permissions(tool, fs::perms::owner_all);
  EXPECT_EQ(find_program("tool"), tool);
}

// A bare name is taken from the program's own folder only where no one but root and the user can
// write that folder and the file: elsewhere another user may have put a program of that name
// beside it (as anyone can in /tmp), and the name is looked for on PATH. A copy of a probe
// program in a folder of each kind, run as the unprivileged user, tells where it finds "tool".
TEST(Process, OwnFolderOnlyWhereNoOtherUserCanWriteIt) {
  const testing::UnprivilegedTempDir place;
  if (const std::optional<std::string> reason = place.why_two_users_cannot_act())
    GTEST_SKIP() << *reason;
  constexpr uid_t kUser = testing::kUnprivilegedUser;
  constexpr uid_t kOtherUser = testing::kUnprivilegedUser - 1;
  const std::string on_path = place.write("path/tool", "#!/bin/sh\n");
  fs::permissions(on_path, fs::perms(0755));
  testing::ScopedEnv env;
  env.set("PATH", fs::path(on_path).parent_path().string() + ":/usr/bin:/bin");
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner;
    mode_t tool_mode;
    uid_t tool_owner;
    // "tool" is a link in the folder to a file elsewhere with the tool's mode and owner.
    bool link;
    bool beside;
  };
  const Case cases[] = {
      {"a shared folder (1777, root's), another user's file", 01777, 0, 0755, kOtherUser, false,
       false},
      {"a shared folder (1777, root's), the user's file", 01777, 0, 0755, kUser, false, false},
      {"the user's own folder (0755)", 0755, kUser, 0755, kUser, false, true},
      {"root's folder and file (0755)", 0755, 0, 0755, 0, false, true},
      {"a group-writable folder of the user's", 0775, kUser, 0755, kUser, false, false},
      {"a folder of the user's that others may write", 0757, kUser, 0755, kUser, false, false},
      {"another user's folder", 0755, kOtherUser, 0755, kOtherUser, false, false},
      {"another user's file in the user's folder", 0755, kUser, 0755, kOtherUser, false, false},
      {"a group-writable file in the user's folder", 0755, kUser, 0775, kUser, false, false},
      {"a link in the user's folder to a file of root's", 0755, kUser, 0755, 0, true, true},
      {"a link in the user's folder to another user's file", 0755, kUser, 0755, kOtherUser, true,
       false},
      {"a link in a shared folder to a file of root's", 01777, 0, 0755, 0, true, false},
  };
  int number = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const fs::path folder = place.mkdir("case" + std::to_string(++number));
    const fs::path probe = folder / "probe";
    ASSERT_TRUE(fs::copy_file(KG_FIND_PROGRAM_PROBE, probe));
    ASSERT_EQ(::chown(probe.c_str(), kUser, kUser), 0);
    ::chmod(probe.c_str(), 0755);
    const fs::path tool = folder / "tool";
    const fs::path file = test.link ? place.path() / ("target" + std::to_string(number)) : tool;
    place.write(file.lexically_relative(place.path()).string(), "#!/bin/sh\n");
    ASSERT_EQ(::chown(file.c_str(), test.tool_owner, test.tool_owner), 0);
    ASSERT_EQ(::chmod(file.c_str(), test.tool_mode), 0);
    if (test.link)
      fs::create_symlink(file, tool);
    ASSERT_EQ(::chown(folder.c_str(), test.folder_owner, test.folder_owner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), test.folder_mode), 0);
    const Result<ProgramReply> found =
        ask_program("/usr/bin/setpriv",
                    {"--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser),
                     "--clear-groups", "--", probe.string(), "tool"},
                    4096);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->exit_code, 0u);
    EXPECT_EQ(found->output, test.beside ? tool.string() : on_path);
  }
}

// An empty or relative PATH entry names the working folder, which may be a shared one (a file
// manager starts a program from the folder that holds it): another user's program planted there
// is never found. The probe runs as the unprivileged user in a shared folder (root's, 1777) where
// the other user has put "tool" and "bin/tool".
TEST(Process, OnlyAbsolutePathEntriesAreSearched) {
  const testing::UnprivilegedTempDir place;
  if (const std::optional<std::string> reason = place.why_two_users_cannot_act())
    GTEST_SKIP() << *reason;
  constexpr uid_t kUser = testing::kUnprivilegedUser;
  const fs::path probe = place.path() / "own" / "probe";
  fs::create_directories(probe.parent_path());
  ASSERT_TRUE(fs::copy_file(KG_FIND_PROGRAM_PROBE, probe));
  fs::permissions(probe, fs::perms(0755));
  const std::string on_path = place.write("path/tool", "#!/bin/sh\n");
  fs::permissions(on_path, fs::perms(0755));
  testing::give_to_unprivileged_user(place.path());

  const fs::path shared = place.mkdir("shared");
  ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(testing::wait_for_child(testing::start_child_as(
                testing::kOtherUser,
                [&] {
                  for (const fs::path& planted : {shared / "tool", shared / "bin" / "tool"}) {
                    std::error_code error;
                    fs::create_directories(planted.parent_path(), error);
                    std::ofstream(planted) << "#!/bin/sh\n";
                    if (::chmod(planted.c_str(), 0755) != 0)
                      return 1;
                  }
                  return 0;
                })),
            0);

  const std::string absolute = fs::path(on_path).parent_path().string();
  const std::vector<std::string> entries = {".", "bin", "./bin", ""};
  testing::ScopedEnv env;
  const fs::path previous = fs::current_path();
  fs::current_path(shared);
  for (const std::string& entry : entries) {
    SCOPED_TRACE("PATH begins with \"" + entry + "\"");
    env.set("PATH", entry + ":" + absolute);
    const Result<ProgramReply> found =
        ask_program("/usr/bin/setpriv",
                    {"--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser),
                     "--clear-groups", "--", probe.string(), "tool"},
                    4096);
    EXPECT_TRUE(found && found->exit_code == 0 && found->output == on_path)
        << (found ? found->output.value_or("(too long)") : found.error());
  }
  fs::current_path(previous);
}

// In a fresh process of this test program (no thread made before, so no stack kept for reuse):
// limits the address space to what is in use plus `margin`, starts `start`, and ends with its
// outcome and whether a child was started on standard error.
void start_within_address_space(const ProcessStart& start, std::size_t margin) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  const rlimit limit{size + margin, size + margin};
  ::setrlimit(RLIMIT_AS, &limit);
  const Status started = start_detached(start);
  const bool no_child = ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
  std::fprintf(stderr, "%s, %s", started ? "started" : started.error().c_str(),
               no_child ? "no child" : "a child");
  std::_Exit(0);
}

// A thread that waits for the child and cannot be made is an error with the system's text, and
// no child is started.
TEST(Process, SetUpFailuresAreErrorsWithNoChild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Room for the child's start but not for the stack of the thread that waits for it.
  EXPECT_EXIT(start_within_address_space({.program = "/bin/true"}, 48 * 1024),
              ::testing::ExitedWithCode(0),
              "Resource temporarily unavailable \\(os error 11\\), no child");
}

}  // namespace
}  // namespace kg::os
