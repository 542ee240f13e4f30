/*
 * Exercises invoke_handler through CommandTest::dispatch, with the user's folders placed under a
 * temporary root. It checks that only exact, case-sensitive names are accepted. It also checks
 * that every argument decoding failure is answered with its precise error text and no side
 * effects. Finally, it checks that check_location answers a compact JSON description of a folder.
 */
#include "setup/src/commands/dispatcher.h"

#include <gtest/gtest.h>

#include "setup/src/commands/command_test_fixture.h"

namespace kg::setup {
namespace {

using Dispatcher = CommandTest;

// Each name differs from a command only by case, a trailing space, a suffix, a missing letter, a
// prefix or a separator, and each must be refused.
TEST_F(Dispatcher, NamesAreMatchedWholeAndCaseSensitively) {
  for (const char* name : {"Info", "INFO", "info ", "infos", "", "uninstall", "check_locatio",
                           "pick_folderX", "open-url"}) {
    EXPECT_FALSE(dispatch(name, nlohmann::json::object()).first) << name;
  }
  // info ignores its payload, so an unrelated key still gets a successful answer.
  const auto [accepted, answer] = dispatch("info", nlohmann::json{{"ignored", 1}});
  ASSERT_TRUE(accepted);
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_TRUE(answer->json.starts_with(R"({"installed":null,"system":{"path":")"));
}

TEST_F(Dispatcher, ArgumentErrors) {
  using nlohmann::json;
  // A bytes payload instead of JSON, which a key lookup cannot read.
  const shell::RawBytes bytes = {1, 2, 3};
  struct Case {
    std::string command;
    shell::Payload payload;
    std::string error;
  };
  // Each error reads "invalid args `<key>` for command `<command>`: " followed by the decoder's
  // detail. An array, null or string payload has no keys, so all three report the key as missing.
  const std::vector<Case> cases = {
      {"check_location", json::object(),
       "invalid args `path` for command `check_location`: command check_location missing "
       "required key path"},
      {"check_location", json::array(),
       "invalid args `path` for command `check_location`: command check_location missing "
       "required key path"},
      {"check_location", json(nullptr),
       "invalid args `path` for command `check_location`: command check_location missing "
       "required key path"},
      {"check_location", json("/opt/KesselGrint"),
       "invalid args `path` for command `check_location`: command check_location missing "
       "required key path"},
      {"check_location", json{{"path", nullptr}},
       "invalid args `path` for command `check_location`: invalid type: null, expected a string"},
      {"check_location", json{{"path", 5}},
       "invalid args `path` for command `check_location`: invalid type: integer `5`, expected a "
       "string"},
      {"check_location", json{{"path", -7}},
       "invalid args `path` for command `check_location`: invalid type: integer `-7`, expected a "
       "string"},
      {"check_location", json{{"path", 1.5}},
       "invalid args `path` for command `check_location`: invalid type: floating point `1.5`, "
       "expected a string"},
      {"check_location", json{{"path", true}},
       "invalid args `path` for command `check_location`: invalid type: boolean `true`, expected "
       "a string"},
      {"check_location", json{{"path", json::array()}},
       "invalid args `path` for command `check_location`: invalid type: sequence, expected a "
       "string"},
      {"check_location", json{{"path", json::object()}},
       "invalid args `path` for command `check_location`: invalid type: map, expected a string"},
      {"check_location", bytes,
       "invalid args `path` for command `check_location`: command check_location expected a "
       "value for key path but the IPC call used a bytes payload"},
      {"launch", json{{"path", "x"}},
       "invalid args `autostart` for command `launch`: command launch missing required key "
       "autostart"},
      {"launch", json::object(),
       "invalid args `path` for command `launch`: command launch missing required key path"},
      {"launch", json{{"path", "x"}, {"autostart", "yes"}},
       "invalid args `autostart` for command `launch`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"open_url", json{{"url", false}},
       "invalid args `url` for command `open_url`: invalid type: boolean `false`, expected a "
       "string"},
      {"install", json{{"path", "x"}},
       "invalid args `desktop` for command `install`: command install missing required key "
       "desktop"},
      {"install", json{{"desktop", true}},
       "invalid args `path` for command `install`: command install missing required key path"},
      {"pick_folder", json{{"current", 0}},
       "invalid args `current` for command `pick_folder`: invalid type: integer `0`, expected a "
       "string"},
  };
  // Every command here exists, so each call is accepted, yet each must be rejected with exactly
  // this text, encoded as a JSON string.
  for (const Case& c : cases) {
    const auto [accepted, answer] = dispatch(c.command, c.payload);
    EXPECT_TRUE(accepted) << c.command;
    ASSERT_TRUE(answer) << c.command;
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->json, json(c.error).dump());
  }
  // No rejection may request an exit or open a dialog. This shows that install and pick_folder
  // fail before their side effects.
  EXPECT_TRUE(app_.exit_requests().empty());
  EXPECT_TRUE(app_.dialog_requests().empty());
}

// The folder is never created, yet the answer gives it back unchanged and reports it writable. The
// extra key is ignored.
TEST_F(Dispatcher, CheckLocationAnswersTheFolderDescription) {
  const std::string folder = root_.str() + "/Games/KesselGrint";
  const auto [accepted, answer] =
      dispatch("check_location", nlohmann::json{{"path", folder}, {"extra", 1}});
  ASSERT_TRUE(answer && answer->ok);
  const auto parsed = nlohmann::ordered_json::parse(answer->json);
  EXPECT_EQ(parsed["path"], folder);
  EXPECT_TRUE(parsed["free"].is_number_unsigned());
  EXPECT_EQ(parsed["writable"], true);
  // No space anywhere shows the JSON is serialized compactly.
  EXPECT_EQ(answer->json.find(' '), std::string::npos);
}

}  // namespace
}  // namespace kg::setup
