/*
 * Decodes named arguments from a page call or from a plugin's JSON arguments, turning each absence
 * or type mismatch into the text the page receives. Each typed reader looks the key up through
 * member, which reports missing keys and bytes payloads, then checks the JSON type and names a
 * wrong value with describe_json_value.
 */
#include "platform/shell/calls/arguments.h"

#include <charconv>

namespace kg::shell {
namespace {

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

// Writes a double in fixed notation with the shortest digits that round-trip, then adds ".0" to
// whole numbers: 1.5 stays "1.5", while 2.0 is written "2" and becomes "2.0".
std::string float_text(double value) {
  char buffer[512];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // A '.', 'n' or 'i' means a fraction or an inf or nan spelling, neither of which takes the
  // suffix.
  if (text.find_first_of(".ni") == std::string::npos)
    text += ".0";
  return text;
}

// The member `key` of `arguments`, or the argument error that its absence gives.
Result<const nlohmann::json*> member(const nlohmann::json& arguments, std::string_view command,
                                     std::string_view key) {
  // A value that is not an object, an array or null for example, reads as missing the key.
  if (arguments.is_object()) {
    if (auto found = arguments.find(key); found != arguments.end())
      return &*found;
  }
  return fail(argument_error(
      command, key,
      "command " + std::string(command) + " missing required key " + std::string(key)));
}

// As above, or the argument error that a bytes payload gives.
Result<const nlohmann::json*> member(const PageCall& call, std::string_view key) {
  // A bytes payload has no named members, so every key lookup on it fails.
  if (std::holds_alternative<RawBytes>(call.payload)) {
    return fail(argument_error(call.command, key,
                               "command " + call.command + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
  }
  return member(std::get<nlohmann::json>(call.payload), call.command, key);
}

std::string type_mismatch(std::string_view command, std::string_view key,
                          const nlohmann::json& found, std::string_view expected) {
  return argument_error(
      command, key,
      "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected));
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
    case Type::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Type::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case Type::string:
      return "string " + value.dump();
    case Type::array:
    // Binary values are named like arrays.
    case Type::binary:
      return "sequence";
    case Type::object:
    // Objects and discarded values leave the switch and are named by the closing "map".
    case Type::discarded:
      break;
  }
  return "map";
}

Result<std::string> string_argument(const PageCall& call, std::string_view key) {
  auto found = member(call, key);
  if (!found)
    return fail(std::move(found).error());
  if (!(*found)->is_string())
    return fail(type_mismatch(call.command, key, **found, "a string"));
  return (*found)->get<std::string>();
}

Result<bool> bool_argument(const PageCall& call, std::string_view key) {
  auto found = member(call, key);
  if (!found)
    return fail(std::move(found).error());
  if (!(*found)->is_boolean())
    return fail(type_mismatch(call.command, key, **found, "a boolean"));
  return (*found)->get<bool>();
}

// The plugin variant takes the operation name where a page call supplies its command, so both
// produce the same wording.
Result<std::string> string_argument(const nlohmann::json& args, std::string_view operation,
                                    std::string_view key) {
  auto found = member(args, operation, key);
  if (!found)
    return fail(std::move(found).error());
  if (!(*found)->is_string())
    return fail(type_mismatch(operation, key, **found, "a string"));
  return (*found)->get<std::string>();
}

Result<std::uint64_t> unsigned_argument(const nlohmann::json& args, std::string_view operation,
                                        std::string_view key) {
  auto found = member(args, operation, key);
  if (!found)
    return fail(std::move(found).error());
  // Only values held as unsigned pass: a non-negative integer parsed from text is stored unsigned,
  // while -1 and 1.5 fail, as the tests show.
  if (!(*found)->is_number_unsigned())
    return fail(type_mismatch(operation, key, **found, "an unsigned integer"));
  return (*found)->get<std::uint64_t>();
}

}  // namespace kg::shell
