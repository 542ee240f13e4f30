/*
 * Produces both sides of the page bridge. bridge_script fills the page-side template, which posts
 * {key, id, name, args} as JSON through the WebKit message handler and keeps each promise under
 * its id; parse_bridge_message checks such a text on the shell side. answer_script and
 * event_script build the scripts that call back into __answer, which settles and forgets the
 * pending call and ignores unknown ids, and __event, which hands an envelope to a registered
 * callback. A left press on an element marked data-shell-drag-region asks to drag the window, a
 * double press to toggle its maximisation.
 */
#include "platform/shell/page_bridge.h"

namespace kg::shell {
namespace {

// The bridge, with @KEY@ and @LABEL@ standing for JSON string literals.
constexpr std::string_view kBridgeTemplate = R"js((() => {
  const key = @KEY@;
  const label = @LABEL@;
  const handler = window.webkit.messageHandlers.kgShell;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const pending = new Map();
  const callbacks = new Map();
  let nextCall = 1;
  let nextCallback = 1;
  const bridge = Object.freeze({
    windowLabel: label,
    invoke(name, args = {}) {
      return new Promise((resolve, reject) => {
        const id = nextCall++;
        pending.set(id, { resolve, reject });
        try {
          post(stringify({ key, id, name, args }));
        } catch (error) {
          pending.delete(id);
          reject(error);
        }
      });
    },
    registerCallback(callback) {
      const id = nextCallback++;
      callbacks.set(id, callback);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    __answer(id, ok, value) {
      const call = pending.get(id);
      if (call === undefined) return;
      pending.delete(id);
      (ok ? call.resolve : call.reject)(value);
    },
    __event(callbackId, envelope) {
      const callback = callbacks.get(callbackId);
      if (callback !== undefined) callback(envelope);
    },
  });
  Object.defineProperty(window, "__kgShellBridge", {
    value: bridge,
    writable: false,
    configurable: false,
    enumerable: false,
  });
  document.addEventListener("mousedown", (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element)) return;
    if (target.getAttribute("data-shell-drag-region") !== "true") return;
    const operation = event.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
    bridge.invoke("shell:window/" + operation, { label }).catch(() => {});
    event.preventDefault();
    event.stopPropagation();
  });
})();
)js";

// Replaces the first occurrence only; each placeholder appears once in the template.
void replace(std::string& text, std::string_view placeholder, std::string_view value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view invoke_key, std::string_view window_label) {
  std::string script(kBridgeTemplate);
  // JSON encoding turns key and label into quoted, escaped string literals the script can hold,
  // e.g. the label a"b becomes "a\"b".
  replace(script, "@KEY@", nlohmann::json(invoke_key).dump());
  replace(script, "@LABEL@", nlohmann::json(window_label).dump());
  return script;
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
  // The parser itself keeps its nesting on the heap; the bound keeps every later walk of the
  // value (comparison, serialization) within a depth that the stack holds.
  bool too_deep = false;
  const nlohmann::json::parser_callback_t count_depth =
      [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        // Returning false only discards the too-deep value and parsing goes on; the flag is what
        // refuses the whole message.
        if (opens && depth >= static_cast<int>(kMaxMessageDepth)) {
          too_deep = true;
          return false;
        }
        return true;
      };
  // With exceptions off, malformed text gives a discarded value, which is not an object and so is
  // refused.
  nlohmann::json message = nlohmann::json::parse(text, count_depth, false);
  if (too_deep || !message.is_object())
    return std::nullopt;
  const auto key = message.find("key");
  const auto id = message.find("id");
  const auto name = message.find("name");
  if (key == message.end() || !key->is_string() || id == message.end() ||
      !id->is_number_integer() || name == message.end() || !name->is_string())
    return std::nullopt;
  // Both signed and unsigned JSON integers pass the check above; a negative one such as -1 is
  // refused here.
  if (id->is_number_integer() && !id->is_number_unsigned() && id->get<std::int64_t>() < 0)
    return std::nullopt;
  BridgeMessage parsed{key->get<std::string>(), id->get<std::uint64_t>(), name->get<std::string>(),
                       nlohmann::json::object()};
  // args may be absent, leaving an empty object, but when present must be an object: [] or null
  // refuses the message.
  if (const auto args = message.find("args"); args != message.end()) {
    if (!args->is_object())
      return std::nullopt;
    parsed.args = std::move(*args);
  }
  return parsed;
}

// json is inserted as it stands and must be JSON text: id 7, ok and "null" give
// "window.__kgShellBridge.__answer(7, true, null);".
std::string answer_script(std::uint64_t id, bool ok, std::string_view json) {
  std::string script = "window.__kgShellBridge.__answer(";
  script.append(std::to_string(id)).append(ok ? ", true, " : ", false, ").append(json);
  script.append(");");
  return script;
}

// Only the event name is encoded here; payload_json goes in verbatim and must already be JSON.
std::string event_script(std::uint64_t callback_id, std::string_view event,
                         std::uint64_t subscription_id, std::string_view payload_json) {
  std::string script = "window.__kgShellBridge.__event(";
  script.append(std::to_string(callback_id)).append(", {\"event\":");
  script.append(nlohmann::json(event).dump()).append(",\"id\":");
  script.append(std::to_string(subscription_id)).append(",\"payload\":");
  script.append(payload_json).append("});");
  return script;
}

}  // namespace kg::shell
