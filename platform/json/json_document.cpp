#include "platform/json/json_document.h"

namespace kg {

std::optional<nlohmann::json> parse_json_document(std::string_view text, std::size_t max_depth) {
  // The reader skips a byte-order mark, and it takes a NUL for the end of the text and ignores what
  // follows it; a JSON text holds neither.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos)
    return std::nullopt;
  // The reader keeps its nesting on the heap; the bound keeps every later walk of the value
  // (comparison, serialization) within a depth that the stack holds.
  bool too_deep = false;
  const nlohmann::json::parser_callback_t count_depth =
      [&too_deep, max_depth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && static_cast<std::size_t>(depth) >= max_depth) {
          too_deep = true;
          return false;
        }
        return true;
      };
  nlohmann::json value = nlohmann::json::parse(text, count_depth, false);
  if (too_deep || value.is_discarded())
    return std::nullopt;
  return value;
}

}  // namespace kg
