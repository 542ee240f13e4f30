// A games drive that the machine's users share (a folder of root's that anyone may write, not
// sticky) holds the game that the game list names, and another user has put a named pipe at the
// write test's name in it, beside the game. The page's calls about folders, made as the user
// nobody, answer at once, on the thread that made them: the folder beside the game is not
// writable (without the pipe it is). Opening the pipe for the write test waited for a reader for
// ever. Only root makes processes of two users: skipped otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "setup/src/commands/dispatcher.h"
#include "tests/support/bounded_child.h"
#include "tests/support/fake_application.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_child.h"
#include "tests/support/unprivileged_temp_dir.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SharedGamesDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> reason = home_.why_two_users_cannot_act())
      GTEST_SKIP() << *reason;
    fs::permissions(home_.mkdir("games"), fs::perms::all);
    home_.mkdir("games/League of Legends");
    home_.write("programdata/Riot Games/RiotClientInstalls.json",
                R"({"associated_client":{")" + drive() + R"(/League of Legends/":"x"}})");
    // The default folder lies on another file system than the games drive (/proc here), so the
    // folder beside the game is proposed.
    env_.set("XDG_CONFIG_HOME", home_.str() + "/config")
        .set("LOCALAPPDATA", "/proc/kesselgrint-none")
        .set("ProgramData", home_.str() + "/programdata");
  }

  std::string drive() const { return home_.str() + "/games"; }
  std::string beside_game() const { return drive() + "/KesselGrint"; }

  // The other user's named pipe at the write test's name, which anyone may open.
  void plant_pipe() const {
    const std::string pipe = drive() + "/.kesselgrint-write-test";
    const int code = testing::wait_for_child(testing::start_child_as(testing::kOtherUser, [&] {
      return ::mkfifo(pipe.c_str(), 0666) == 0 && ::chmod(pipe.c_str(), 0666) == 0 ? 0 : 1;
    }));
    ASSERT_EQ(code, 0);
  }

  testing::UnprivilegedTempDir home_;
  testing::ScopedEnv env_;
};

TEST_F(SharedGamesDrive, AnotherUsersPipeAtTheWriteTestsNameNeverHoldsAnAnswer) {
  struct Case {
    std::string command;
    json arguments;
    json::json_pointer folder;  // where the answer describes the folder beside the game
    bool pipe;
  };
  const std::vector<Case> cases = {
      {"check_location", {{"path", beside_game()}}, json::json_pointer(""), true},
      {"info", json::object(), json::json_pointer("/nextToLol"), true},
      {"info", json::object(), json::json_pointer("/nextToLol"), false},
  };
  for (const Case& c : cases) {
    fs::remove(drive() + "/.kesselgrint-write-test");
    if (c.pipe)
      plant_pipe();
    const int code = testing::wait_for_child(testing::start_child_as(
        testing::kUnprivilegedUser, testing::within_time_limit([&] {
          testing::FakeApplication app;
          testing::CallProbe probe;
          if (!invoke_handler(probe.make(app, c.command, c.arguments)) || !probe.answered())
            return 1;
          const std::optional<shell::Answer> answer = probe.wait();
          const json body =
              answer && answer->ok ? json::parse(answer->json, nullptr, false) : json();
          const json folder = body.contains(c.folder) ? body[c.folder] : json();
          return folder.is_object() && folder.value("path", "") == beside_game() &&
                         folder.value("writable", c.pipe) == !c.pipe
                     ? 0
                     : 2;
        })));
    EXPECT_EQ(code, 0) << c.command << (c.pipe ? " with" : " without") << " the pipe"
                       << ": " << testing::child_end_text(code);
  }
}

}  // namespace
}  // namespace kg::setup
