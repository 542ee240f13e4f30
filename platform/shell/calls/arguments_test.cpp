/*
 * Checks the plugin argument readers against their exact error texts for missing keys, non-object
 * arguments and each kind of wrong value, and that well-typed values come back unchanged.
 */
#include "platform/shell/calls/arguments.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

// The plugin operations' arguments give the texts of a command's, with the operation named.
TEST(PluginArguments, MismatchTexts) {
  using nlohmann::json;
  // wants_unsigned selects the reader: unsigned_argument when true, string_argument otherwise.
  struct Case {
    json args;
    std::string_view operation;
    std::string_view key;
    bool wants_unsigned;
    std::string error;
  };
  // The array case shows that arguments other than an object give the missing-key text; the -1 and
  // 1.5 cases show that only unsigned integers satisfy the unsigned reader.
  const std::vector<Case> cases = {
      {json::object(), "listen", "event", false,
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {json::array(), "emit", "event", false,
       "invalid args `event` for command `emit`: command emit missing required key event"},
      {json{{"event", 5}}, "listen", "event", false,
       "invalid args `event` for command `listen`: invalid type: integer `5`, expected a string"},
      {json{{"event", nullptr}}, "unlisten", "event", false,
       "invalid args `event` for command `unlisten`: invalid type: null, expected a string"},
      {json{{"event", "x"}}, "unlisten", "eventId", true,
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key "
       "eventId"},
      {json{{"handler", "7"}}, "listen", "handler", true,
       "invalid args `handler` for command `listen`: invalid type: string \"7\", expected an "
       "unsigned integer"},
      {json{{"handler", -1}}, "listen", "handler", true,
       "invalid args `handler` for command `listen`: invalid type: integer `-1`, expected an "
       "unsigned integer"},
      {json{{"eventId", 1.5}}, "unlisten", "eventId", true,
       "invalid args `eventId` for command `unlisten`: invalid type: floating point `1.5`, "
       "expected an unsigned integer"},
  };
  for (const Case& c : cases) {
    // error() is read on the result directly, since each case is built to fail.
    const std::string error = c.wants_unsigned
                                  ? unsigned_argument(c.args, c.operation, c.key).error()
                                  : string_argument(c.args, c.operation, c.key).error();
    // The arguments are printed on failure to tell the cases apart.
    EXPECT_EQ(error, c.error) << c.args.dump();
  }
}

TEST(PluginArguments, ValuesOfTheRightType) {
  // Parsed from text, 7 is stored as unsigned, which unsigned_argument requires.
  const auto args = nlohmann::json::parse(R"({"event":"progress","handler":7})");
  EXPECT_EQ(*string_argument(args, "listen", "event"), "progress");
  EXPECT_EQ(*unsigned_argument(args, "listen", "handler"), 7u);
}

}  // namespace
}  // namespace kg::shell
