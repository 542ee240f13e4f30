// The page side of the bridge as the shell writes it, and the messages that cross it.
//
// The shell places a script, page_bridge.js, into each of its own pages before the page's scripts
// run. It defines window.__kgShellBridge: invoke(name, args) posts {key, id, name, args} as JSON
// to the script-message handler "kgShell" and returns a promise; the shell settles it by
// evaluating __answer(id, ok, value). Event callbacks registered with registerCallback are called
// by __event(callbackId, envelope). A left-button press on an element marked with
// data-shell-drag-region="true" starts a window drag (a double press asks for the maximize
// toggle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kg::shell {

inline constexpr std::string_view kMessageHandlerName = "kgShell";

// The script placed at the start of each of the shell's own pages in the window `window_label`.
std::string bridge_script(std::string_view invoke_key, std::string_view window_label);

// One call as the page posts it.
struct BridgeMessage {
  std::string key;
  std::uint64_t id = 0;
  std::string name;
  nlohmann::json args;
};

// The deepest nesting of arrays and objects that a message may have, the message itself counted.
inline constexpr std::size_t kMaxMessageDepth = 512;

// None for anything that is not a JSON object with a text key, an integer id from 0 up and a text
// name, or that nests deeper than kMaxMessageDepth; such a post is dropped unanswered. The
// arguments are the member "args" as it is, of whatever JSON type, and an empty object without
// one.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// The script that settles call `id`: resolves it with the JSON value `json`, or rejects it.
std::string answer_script(std::uint64_t id, bool ok, std::string_view json);

// The script that hands an event to the page's callback: {event, id, payload}.
std::string event_script(std::uint64_t callback_id, std::string_view event,
                         std::uint64_t subscription_id, std::string_view payload_json);

}  // namespace kg::shell
