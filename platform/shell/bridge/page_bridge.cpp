/*
 * Builds the bridge script by filling the template's placeholders with JSON string literals, reads
 * page posts into BridgeMessage, and writes the scripts that settle calls and deliver events.
 * Texts written into scripts go through nlohmann::json dumping, except the JSON values that
 * callers already hold, which are inserted unchanged.
 */
#include "platform/shell/bridge/page_bridge.h"

#include "platform/json/json_document.h"

// kBridgeScriptTemplate: page_bridge.js, with @KEY@ and @LABEL@ standing for JSON string literals.
#include "platform/shell/bridge/page_bridge_script.h"

namespace kg::shell {
namespace {

// Replaces only the first occurrence of the placeholder.
void replace(std::string& text, std::string_view placeholder, std::string_view value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view invoke_key, std::string_view window_label) {
  std::string script(kBridgeScriptTemplate);
  // Dumping a string yields a quoted, escaped literal, so a quote in the key cannot end the
  // script's string early.
  replace(script, "@KEY@", nlohmann::json(invoke_key).dump());
  replace(script, "@LABEL@", nlohmann::json(window_label).dump());
  return script;
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
  // Posts that nest deeper than kMaxMessageDepth give no document here and are dropped.
  std::optional<nlohmann::json> read = parse_json_document(text, kMaxMessageDepth);
  if (!read || !read->is_object())
    return std::nullopt;
  nlohmann::json& message = *read;
  const auto key = message.find("key");
  const auto id = message.find("id");
  const auto name = message.find("name");
  if (key == message.end() || !key->is_string() || id == message.end() ||
      !id->is_number_integer() || name == message.end() || !name->is_string())
    return std::nullopt;
  // Integers stored as signed are checked for sign, so a negative id is dropped rather than
  // wrapped by the unsigned read below.
  if (id->is_number_integer() && !id->is_number_unsigned() && id->get<std::int64_t>() < 0)
    return std::nullopt;
  BridgeMessage parsed{key->get<std::string>(), id->get<std::uint64_t>(), name->get<std::string>(),
                       nlohmann::json::object()};
  // Arguments of any JSON type are passed on: each command answers those that are not an object
  // as missing its first required argument.
  if (const auto args = message.find("args"); args != message.end())
    parsed.args = std::move(*args);
  return parsed;
}

std::string answer_script(std::uint64_t id, bool ok, std::string_view json) {
  std::string script = "window.__kgShellBridge.__answer(";
  // The JSON text is appended verbatim, so it must already be one valid JSON value.
  script.append(std::to_string(id)).append(ok ? ", true, " : ", false, ").append(json);
  script.append(");");
  return script;
}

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
