// For the commands' tests: page calls run through the dispatcher with the user's folders in a
// temporary folder, and a wait for the files that started programs write.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "setup/src/commands/dispatcher.h"
#include "tests/support/fake_application.h"
#include "tests/support/temp_dir.h"

namespace kg::setup {

class CommandTest : public ::testing::Test {
 protected:
  kg::testing::TempDir root_;
  kg::testing::ScopedEnv env_;
  kg::testing::FakeApplication app_;

  void SetUp() override {
    env_.set("XDG_CONFIG_HOME", root_.mkdir("config"))
        .set("LOCALAPPDATA", root_.mkdir("local"))
        .set("ProgramData", root_.mkdir("programdata"));
  }

  // Dispatches one call; returns whether it was accepted and its answer, if any.
  std::pair<bool, std::optional<shell::Answer>> dispatch(const std::string& name,
                                                         shell::Payload payload) {
    kg::testing::CallProbe probe;
    const bool accepted = invoke_handler(probe.make(app_, name, std::move(payload)));
    if (!accepted) {
      EXPECT_FALSE(probe.answered()) << name;
      return {false, std::nullopt};
    }
    return {true, probe.wait()};
  }
};

// Waits up to ten seconds for a file that a started program moves into place once written, and
// gives its content; empty when it did not come.
inline std::string wait_for_file(const std::filesystem::path& file) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kg::setup
