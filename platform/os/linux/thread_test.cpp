/*
 * Checks that run_on_new_thread runs the body on another thread with the given name and stack
 * size, and that a stack the system refuses comes back as a failure carrying the OS text.
 */
#include "platform/os/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

namespace kg::os {
namespace {

TEST(Thread, RunsTheBodyOnANamedThreadWithTheStackAskedForAndWaits) {
  constexpr std::size_t kEightMiB = 8 * 1024 * 1024;
  std::size_t stack = 0;
  char name[16] = {};
  std::thread::id id;
  // The captured values are read right after the call without any other synchronization, so the
  // test relies on the call having waited for the body.
  const Status outcome = run_on_new_thread("app-context", kEightMiB, [&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    pthread_getname_np(pthread_self(), name, sizeof name);
    id = std::this_thread::get_id();
  });
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(stack, kEightMiB);
  EXPECT_STREQ(name, "app-context");
  EXPECT_NE(id, std::this_thread::get_id());
}

TEST(Thread, AStackTheSystemRefusesIsAFailureWithItsText) {
  // A one-byte stack is below the system minimum, so thread creation fails with EINVAL and no body
  // runs.
  const Status outcome = run_on_new_thread("too-small", 1, [] {});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "Invalid argument (os error 22)");
}

}  // namespace
}  // namespace kg::os
