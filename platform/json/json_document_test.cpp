/*
 * Tests parse_json_document: a single value with only white space around it is accepted, any other
 * text is refused, and a depth bound counts the outermost array or object as one level.
 */
#include "platform/json/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kg {
namespace {

using namespace std::string_literals;

TEST(JsonDocument, OneValueWithNothingAroundItButWhiteSpace) {
  const std::string value = R"({"a":[1,"x"]})";
  for (const std::string& text :
       {value, " \t\r\n" + value + " \t\r\n", "0"s, "\"\\u0000\""s, "null"s}) {
    EXPECT_TRUE(parse_json_document(text)) << text;
  }
  // Surrounding white space does not change the value that is read.
  EXPECT_EQ(parse_json_document(" " + value + "\n"), nlohmann::json::parse(value));

  // The "s" suffixes keep embedded NUL bytes, which a plain literal converted to std::string would
  // cut off.
  const std::vector<std::string> not_documents = {
      ""s,
      " \n"s,
      value + " x",
      value + value,
      value + "\0"s,
      value + "\0 trailing garbage"s,
      "\0"s + value,
      "{\"a\":\"\0\"}"s,
      "\xEF\xBB\xBF" + value,
      value + "\f",
      "\xC2\xA0" + value,
      "{\"a\":\"\xFF\"}",
      "[1,]",
  };
  for (const std::string& text : not_documents)
    EXPECT_FALSE(parse_json_document(text)) << testing::PrintToString(text);
}

// Arrays and objects `levels` deep, the outermost counted.
std::string nested(std::size_t levels, bool arrays) {
  // For example, nested(2, true) is "[[0]]" and nested(2, false) is {"a":{"a":0}}.
  std::string text;
  for (std::size_t i = 0; i < levels; ++i)
    text += arrays ? "[" : R"({"a":)";
  text += "0";
  for (std::size_t i = 0; i < levels; ++i)
    text += arrays ? "]" : "}";
  return text;
}

TEST(JsonDocument, ADepthBoundRefusesDeeperNesting) {
  for (const bool arrays : {true, false}) {
    EXPECT_TRUE(parse_json_document(nested(3, arrays), 3)) << arrays;
    EXPECT_FALSE(parse_json_document(nested(4, arrays), 3)) << arrays;
    // A bound of 0 still accepts a scalar but refuses any array or object.
    EXPECT_TRUE(parse_json_document("0", 0)) << arrays;
    EXPECT_FALSE(parse_json_document(nested(1, arrays), 0)) << arrays;
    // With the default bound, ten thousand levels are still read.
    EXPECT_TRUE(parse_json_document(nested(10'000, arrays))) << arrays;
  }
}

}  // namespace
}  // namespace kg
