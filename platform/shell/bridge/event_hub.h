// The page listeners of events, by subscription. Used on the event-loop thread only: emitting
// from other threads goes through the application, which carries the event there first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kg::shell {

struct EventDelivery {
  std::string window_label;
  std::uint64_t callback_id = 0;
  std::uint64_t subscription_id = 0;
};

class EventHub {
 public:
  // Subscribes the page callback `callback_id` of window `window_label`; gives the
  // subscription's id (from 1 up, never reused).
  std::uint64_t listen(std::string event, std::string window_label, std::uint64_t callback_id);
  // Ends the subscription `subscription_id` to `event`; nothing when there is none.
  void unlisten(std::string_view event, std::uint64_t subscription_id);
  // Ends every subscription of the window's page (it was replaced or closed).
  void forget_window(std::string_view window_label);
  // Every subscription to `event`, in the order they were made.
  std::vector<EventDelivery> listeners(std::string_view event) const;

 private:
  struct Listener {
    std::string event;
    EventDelivery delivery;
  };
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
};

}  // namespace kg::shell
