#include "platform/os/asked_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/os/process_shield.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_child.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

Result<ProgramReply> ask_shell(const std::string& script, std::vector<std::string> arguments = {},
                               std::size_t limit = 1024) {
  std::vector<std::string> all = {"-c", script, "sh"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return ask_program("/bin/sh", all, limit);
}

// Waits up to 30 seconds for a file that another process makes.
bool appears(const fs::path& file) {
  for (int i = 0; i < 3000; ++i) {
    if (fs::exists(file))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(AskedProgram, AnswersWithItsOutputAndExitCode) {
  auto reply = ask_shell(R"(printf '%s|' "$@"; exit 3)", {"a b", "$(x)", "-x", ""});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->exit_code, 3u);
  EXPECT_EQ(reply->output, "a b|$(x)|-x||");
}

TEST(AskedProgram, OutputIsBoundedAndAProgramPastTheBoundIsEnded) {
  struct Case {
    const char* what;
    const char* script;
    std::size_t limit;
    std::optional<std::string> output;
    std::uint32_t exit_code;
  };
  const std::string many(100000, 'x');
  const Case cases[] = {
      {"nothing", "exit 0", 8, "", 0},
      {"the bound, in two writes", "printf aaaa; printf bbbb", 8, "aaaabbbb", 0},
      {"many reads up to the bound", "head -c 100000 /dev/zero | tr '\\0' x", 100000, many, 0},
      // Without the bound the program would keep the asker waiting for ten minutes.
      {"one byte past the bound", "printf aaaa; printf bbbb; exec sleep 600", 7, std::nullopt,
       128 + SIGKILL},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    auto reply = ask_shell(test.script, {}, test.limit);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->output, test.output);
    EXPECT_EQ(reply->exit_code, test.exit_code);
  }
}

TEST(AskedProgram, StartErrorsAreOsTexts) {
  EXPECT_EQ(ask_program("/no/such/program", {}, 8).error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(ask_shell("exit 0", {std::string("a\0b", 3)}).error(),
            "Invalid argument (os error 22)");
}

// The asked program's standard input hangs up when the asker ends, even by SIGKILL, so a program
// that watches it never outlives the asker.
TEST(AskedProgram, ItsInputHangsUpWhenTheAskerEnds) {
  testing::TempDir dir;
  const fs::path started = dir.path() / "started";
  const fs::path hung_up = dir.path() / "hung-up";
  // The asker's own standard input stays open throughout: the program must not be reading it.
  int held_input[2];
  ASSERT_EQ(::pipe(held_input), 0);
  const pid_t asker = ::fork();
  if (asker == 0) {
    ::dup2(held_input[0], STDIN_FILENO);
    ::close(held_input[1]);
    // `cat` ends at the end of its input, which comes only with the hang-up.
    (void)ask_shell(R"(: > "$1"; cat > /dev/null; : > "$2")", {started.string(), hung_up.string()});
    ::_exit(0);
  }
  ::close(held_input[0]);
  ASSERT_TRUE(appears(started));
  ::kill(asker, SIGKILL);
  ::waitpid(asker, nullptr, 0);
  EXPECT_TRUE(appears(hung_up));
  ::close(held_input[1]);
}

// The program that a shielded process asks is a process of its own that the user's other
// processes may look into, as the desktop portal does with every process that calls it, while
// the asker stays shut to them.
TEST(AskedProgram, AShieldedAskersProgramIsOpenToTheUsersProcesses) {
  const int outcome = testing::run_in_unprivileged_child([] {
    if (!shield_process())
      return 2;
    // `ls` is another process of the same user.
    auto reply = ask_shell(R"(
      if ls /proc/$PPID/root/ > /dev/null 2>&1; then a=open; else a=shut; fi
      if ls /proc/$$/root/ > /dev/null 2>&1; then h=open; else h=shut; fi
      printf 'asker %s, program %s' $a $h)");
    if (!reply || reply->output != "asker shut, program open") {
      std::fprintf(stderr, "%s\n",
                   reply ? reply->output.value_or("(overlong)").c_str() : reply.error().c_str());
      return 1;
    }
    return 0;
  });
  EXPECT_EQ(outcome, 0);
}

}  // namespace
}  // namespace kg::os
