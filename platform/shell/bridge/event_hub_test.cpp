/*
 * Checks that subscription ids count up from 1 across all events and windows, and that unlisten
 * and forget_window remove exactly the matching entries while the others keep their order.
 */
#include "platform/shell/bridge/event_hub.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

// Reduces a lookup to its subscription ids, in the order listeners returns them.
std::vector<std::uint64_t> subscriptions(const EventHub& hub, std::string_view event) {
  std::vector<std::uint64_t> ids;
  for (const EventDelivery& delivery : hub.listeners(event))
    ids.push_back(delivery.subscription_id);
  return ids;
}

TEST(EventHub, SubscriptionsEndByIdOrWithTheirWindow) {
  EventHub hub;
  EXPECT_EQ(hub.listen("progress", "setup", 1), 1u);
  EXPECT_EQ(hub.listen("progress", "setup", 2), 2u);
  EXPECT_EQ(hub.listen("other", "setup", 3), 3u);
  EXPECT_EQ(hub.listen("progress", "second", 1), 4u);
  EXPECT_EQ(subscriptions(hub, "progress"), (std::vector<std::uint64_t>{1, 2, 4}));
  EXPECT_EQ(hub.listeners("progress")[1].callback_id, 2u);

  hub.unlisten("other", 1);  // the id belongs to another event
  EXPECT_EQ(subscriptions(hub, "progress"), (std::vector<std::uint64_t>{1, 2, 4}));
  hub.unlisten("progress", 1);
  EXPECT_EQ(subscriptions(hub, "progress"), (std::vector<std::uint64_t>{2, 4}));

  // Removes ids 2 and 3 of window setup across both events, and leaves 4 of window second.
  hub.forget_window("setup");
  EXPECT_EQ(subscriptions(hub, "progress"), (std::vector<std::uint64_t>{4}));
  EXPECT_TRUE(hub.listeners("other").empty());
  EXPECT_EQ(hub.listen("progress", "setup", 1), 5u);  // ids are never reused
}

}  // namespace
}  // namespace kg::shell
