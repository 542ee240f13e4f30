#include "platform/os/detached_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
}

}  // namespace
}  // namespace kg::os
