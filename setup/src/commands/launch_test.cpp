/*
 * Tests launch with a shell script named kesselgrint.exe that records its working folder, argument
 * count and first argument. A successful start answers null and requests exit 0 once per launch. A
 * failed start answers the system error text and requests no exit.
 */
#include "setup/src/commands/launch.h"

#include <gtest/gtest.h>

#include "setup/src/commands/command_test_fixture.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;

class Launch : public CommandTest {
 protected:
  // A stand-in for the product in `folder`: it records its working folder, its number of
  // arguments and the first one in the file "launched".
  void install_product(const std::string& folder) {
    // The script writes launched.tmp and then renames it. wait_for_file therefore sees launched
    // only once it is complete.
    const std::string exe =
        root_.write(fs::path(folder).lexically_relative(root_.path()).string() + "/kesselgrint.exe",
                    "#!/bin/sh\nprintf '%s|%s|%s' \"$PWD\" \"$#\" \"$1\" > launched.tmp\n"
                    "mv launched.tmp launched\n");
    fs::permissions(exe, fs::perms::owner_all);
  }
};

TEST_F(Launch, StartsTheProductInItsFolderThenEndsTheSetup) {
  for (const bool autostart : {true, false}) {
    SCOPED_TRACE(autostart);
    // The second folder name contains a space, so the folder must reach the program unchanged
    // through the working directory.
    const std::string folder = root_.mkdir(autostart ? "Games/KesselGrint" : "Other Games/K");
    install_product(folder);
    const auto [accepted, answer] =
        dispatch("launch", nlohmann::json{{"path", folder}, {"autostart", autostart}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->json, "null");
    EXPECT_EQ(wait_for_file(fs::path(folder) / "launched"),
              folder + "|1|" + (autostart ? "--autostart=on" : "--autostart=off"));
  }
  EXPECT_EQ(app_.exit_requests(), (std::vector<int>{0, 0}));
}

TEST_F(Launch, AFailedStartAnswersTheSystemTextAndEndsNothing) {
  const std::string empty = root_.mkdir("Empty");
  // An empty folder and a folder that does not exist both fail with the same system text.
  for (const std::string& folder : {empty, root_.str() + "/Nowhere"}) {
    const auto [accepted, answer] =
        dispatch("launch", nlohmann::json{{"path", folder}, {"autostart", false}});
    ASSERT_TRUE(answer) << folder;
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->json, R"x("No such file or directory (os error 2)")x") << folder;
  }
  EXPECT_TRUE(app_.exit_requests().empty());
}

}  // namespace
}  // namespace kg::setup
