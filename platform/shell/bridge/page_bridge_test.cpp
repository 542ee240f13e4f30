#include "platform/shell/bridge/page_bridge.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

TEST(PageBridge, OnlyWellFormedCallsAreTakenUp) {
  const auto call = parse_bridge_message(
      R"({"key":"k","id":7,"name":"shell:event/listen","args":{"event":"progress"}})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->key, "k");
  EXPECT_EQ(call->id, 7u);
  EXPECT_EQ(call->name, "shell:event/listen");
  EXPECT_EQ(call->args, nlohmann::json({{"event", "progress"}}));
  EXPECT_EQ(parse_bridge_message(R"({"key":"k","id":1,"name":"info"})")->args,
            nlohmann::json::object());
  // Arguments that are not an object reach the command as they are, which answers them.
  for (const char* args : {"[1]", "null", "5", R"("text")", "true"}) {
    const auto taken = parse_bridge_message(
        std::string(R"({"key":"k","id":1,"name":"check_location","args":)") + args + "}");
    ASSERT_TRUE(taken) << args;
    EXPECT_EQ(taken->args, nlohmann::json::parse(args)) << args;
  }

  for (const char* dropped : {R"({"id":1,"name":"info"})",              // no key
                              R"({"key":"k","name":"info"})",           // no id
                              R"({"key":"k","id":-1,"name":"info"})",   // negative id
                              R"({"key":"k","id":1.5,"name":"info"})",  // fractional id
                              R"({"key":"k","id":"1","name":"info"})",  // id as text
                              R"({"key":"k","id":1,"name":5})",         // name not text
                              R"([1,2])", "not json", ""}) {
    EXPECT_FALSE(parse_bridge_message(dropped)) << dropped;
  }
  // No JSON text holds a raw NUL: one after a whole call does not end the text there.
  const std::string whole = R"({"key":"k","id":1,"name":"info"})";
  for (const std::string& dropped : {whole + '\0', whole + '\0' + "<html>"})
    EXPECT_FALSE(parse_bridge_message(dropped)) << dropped.size();
  // Nor does one begin with a byte-order mark.
  EXPECT_FALSE(parse_bridge_message("\xEF\xBB\xBF" + whole));
}

// A message nested `levels` deep, the message object counted, with the nesting in its arguments.
std::string nested_message(std::size_t levels, bool arrays) {
  std::string text = R"({"key":"k","id":1,"name":"info","args":{"a":)";
  for (std::size_t i = 2; i < levels; ++i)
    text += arrays ? "[" : R"({"a":)";
  text += "0";
  for (std::size_t i = 2; i < levels; ++i)
    text += arrays ? "]" : "}";
  return text + "}}";
}

TEST(PageBridge, DeeplyNestedCallsAreDropped) {
  for (const bool arrays : {true, false}) {
    EXPECT_TRUE(parse_bridge_message(nested_message(kMaxMessageDepth, arrays))) << arrays;
    EXPECT_FALSE(parse_bridge_message(nested_message(kMaxMessageDepth + 1, arrays))) << arrays;
    EXPECT_FALSE(parse_bridge_message(nested_message(100'000, arrays))) << arrays;
  }
  // Nesting outside the arguments counts as well.
  std::string deep_id = R"({"key":"k","name":"info","id":)" + std::string(100'000, '[');
  deep_id += std::string(100'000, ']') + "}";
  EXPECT_FALSE(parse_bridge_message(deep_id));
}

TEST(PageBridge, ScriptsCarryTheirValuesAsJsonLiterals) {
  const std::string script = bridge_script("a\"b</script>", "se\"tup");
  EXPECT_NE(script.find(R"(const key = "a\"b</script>";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const label = "se\"tup";)"), std::string::npos);
  EXPECT_NE(script.find("window.webkit.messageHandlers.kgShell"), std::string::npos);
  EXPECT_NE(script.find(R"("data-shell-drag-region")"), std::string::npos);

  EXPECT_EQ(answer_script(3, true, R"({"a":1})"),
            R"(window.__kgShellBridge.__answer(3, true, {"a":1});)");
  EXPECT_EQ(answer_script(4, false, R"("no")"),
            R"(window.__kgShellBridge.__answer(4, false, "no");)");
  EXPECT_EQ(event_script(2, "pro\"gress", 9, "null"),
            R"(window.__kgShellBridge.__event(2, {"event":"pro\"gress","id":9,"payload":null});)");
}

}  // namespace
}  // namespace kg::shell
