/*
 * Tests product_folder's rule for adding the product name, then runs the pick_folder handler end
 * to end. The handler is invoked through the dispatcher with a "current" argument. The fake
 * application gives back queued dialog answers and records each dialog request, and the probe
 * waits for the call's answer.
 */
#include "setup/src/commands/pick_folder.h"

#include <gtest/gtest.h>

#include "platform/os/mount_point.h"
#include "setup/src/commands/dispatcher.h"
#include "tests/support/fake_application.h"
#include "tests/support/temp_dir.h"

namespace kg::setup {
namespace {

TEST(ProductFolder, AppendsTheProductNameUnlessItIsThere) {
  constexpr auto W = os::PathStyle::windows;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"D:\\Games", "D:\\Games\\KesselGrint"},
      {"D:\\", "D:\\KesselGrint"},
      {"D:\\Games\\KESSELGRINT", "D:\\Games\\KESSELGRINT"},
      {"D:\\Games\\kesselgrint", "D:\\Games\\kesselgrint"},
      {"D:\\Games\\KesselGrint old", "D:\\Games\\KesselGrint old\\KesselGrint"},
      {"D:\\Games\\KesselGrintX", "D:\\Games\\KesselGrintX\\KesselGrint"},
      {"D:\\Games\\K\xC3\xA9sselGrint", "D:\\Games\\K\xC3\xA9sselGrint\\KesselGrint"},
      {"\\\\server\\share", "\\\\server\\share\\KesselGrint"},
  };
  // Windows style makes backslashes the separators on any host. The last name is kept only when it
  // equals the product name apart from ASCII case, so "KesselGrint old", "KesselGrintX" and the
  // accented name each get the product name appended.
  for (const auto& [chosen, folder] : cases)
    EXPECT_EQ(product_folder(chosen, W), folder);
  // With the host style, "/" gets the name right after the root with no doubled separator, and a
  // matching last name keeps its trailing separator.
  EXPECT_EQ(product_folder("/"), "/KesselGrint");
  EXPECT_EQ(product_folder("/mnt/kesselGRINT/"), "/mnt/kesselGRINT/");
}

class PickFolder : public ::testing::Test {
 protected:
  testing::TempDir root_;
  testing::FakeApplication app_;
  std::optional<shell::Answer> pick(const std::string& current) {
    testing::CallProbe probe;
    EXPECT_TRUE(
        invoke_handler(probe.make(app_, "pick_folder", nlohmann::json{{"current", current}})));
    return probe.wait();
  }
};

TEST_F(PickFolder, OpensTheDialogAtTheNearestFolderAndDescribesTheChoice) {
  const std::string games = root_.mkdir("Games");
  app_.queue_dialog_answer(games);
  // The KesselGrint folder under Games is never made, yet the dialog starts at games, the nearest
  // existing folder. The answer's path is the chosen folder with the product name appended.
  const auto answer = pick(games + "/KesselGrint");
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_TRUE(answer->json.starts_with(R"({"path":")" + games + R"(/KesselGrint","free":)"));
  EXPECT_TRUE(
      answer->json.ends_with(R"(,"writable":true,"drive":")" + *os::mount_point(games) + R"("})"));

  const auto requests = app_.dialog_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "Choose where to install KesselGrint");
  EXPECT_EQ(requests[0].start_folder, games);
}

TEST_F(PickFolder, CancelAnswersNullAndAnEmptyCurrentHasNoStartFolder) {
  app_.queue_dialog_answer(std::nullopt);
  const auto answer = pick("");
  ASSERT_TRUE(answer && answer->ok);
  // Cancelling resolves the call with the JSON null rather than rejecting it.
  EXPECT_EQ(answer->json, "null");
  EXPECT_EQ(app_.dialog_requests().at(0).start_folder, std::nullopt);
}

}  // namespace
}  // namespace kg::setup
