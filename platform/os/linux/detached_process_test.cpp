#include "platform/os/detached_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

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
  // Only the program's own folder holds its helpers.
  EXPECT_EQ(find_program_beside_this_one("tool"), std::nullopt);
  const fs::path self = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(find_program_beside_this_one(self.filename().string()), self.string());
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
