/*
 * Holds each subscription in one vector, pairing its event name with its delivery target, and
 * numbers subscriptions from a counter that only grows. Removal and lookup scan the whole vector,
 * and erase_if keeps the remaining entries in order, so listeners returns them oldest first.
 */
#include "platform/shell/bridge/event_hub.h"

#include <algorithm>

namespace kg::shell {

std::uint64_t EventHub::listen(std::string event, std::string window_label,
                               std::uint64_t callback_id) {
  const std::uint64_t id = next_id_++;
  listeners_.push_back({std::move(event), {std::move(window_label), callback_id, id}});
  return id;
}

void EventHub::unlisten(std::string_view event, std::uint64_t subscription_id) {
  std::erase_if(listeners_, [&](const Listener& listener) {
    // An id given together with another event matches nothing.
    return listener.event == event && listener.delivery.subscription_id == subscription_id;
  });
}

void EventHub::forget_window(std::string_view window_label) {
  std::erase_if(listeners_, [&](const Listener& listener) {
    return listener.delivery.window_label == window_label;
  });
}

std::vector<EventDelivery> EventHub::listeners(std::string_view event) const {
  std::vector<EventDelivery> found;
  for (const Listener& listener : listeners_) {
    if (listener.event == event)
      found.push_back(listener.delivery);
  }
  return found;
}

}  // namespace kg::shell
