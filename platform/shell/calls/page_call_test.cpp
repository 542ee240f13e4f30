/*
 * Checks that resolver answers reach the sink with invalid UTF-8 replaced, both in rejected
 * messages and in resolved JSON text.
 */
#include "platform/shell/calls/page_call.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

// The answer as the page receives it, delivered at once.
Answer answer_of(void (*answer)(Resolver&&)) {
  Answer delivered;
  // The hook runs each job at once, so the answer is delivered before answer_of returns.
  answer(Resolver([](const runtime::Job& job) { job(); },
                  [&delivered](Answer answer) { delivered = std::move(answer); }));
  return delivered;
}

TEST(Resolver, AnswersReachThePageAsUtf8) {
  const Answer error = answer_of([](Resolver&& resolver) {
    std::move(resolver).reject("HTTP status client error (499 \xff\xfe) \xe2\x82");
  });
  EXPECT_FALSE(error.ok);
  EXPECT_EQ(error.json, "\"HTTP status client error (499 \uFFFD\uFFFD) \uFFFD\"");

  const Answer result = answer_of([](Resolver&& resolver) {
    // Invalid bytes inside a JSON string are replaced without touching the surrounding structure.
    std::move(resolver).resolve("{\"path\":\"/home/\xe9t\xe9\",\"free\":null}");
  });
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.json, "{\"path\":\"/home/\uFFFDt\uFFFD\",\"free\":null}");

  const Answer plain = answer_of([](Resolver&& resolver) {
    // Well-formed multibyte sequences pass through unchanged.
    std::move(resolver).reject("Command \xc3\xa9t\xc3\xa9 not found");
  });
  EXPECT_EQ(plain.json, "\"Command \xc3\xa9t\xc3\xa9 not found\"");
}

}  // namespace
}  // namespace kg::shell
