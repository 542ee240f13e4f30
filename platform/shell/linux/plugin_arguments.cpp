/*
 * Reads required members of a plugin call's JSON arguments as a string or an unsigned id. Both
 * readers go through member, which finds the key, and they fail with one message shape naming the
 * key and the operation. For example, a missing "event" in "listen" gives "invalid args `event`
 * for command `listen`: command listen missing required key event".
 */
#include "platform/shell/linux/plugin_arguments.h"

#include "platform/shell/calls/arguments.h"

namespace kg::shell {
namespace {

std::string argument_error(std::string_view operation, std::string_view key,
                           std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(operation).append("`: ").append(detail);
  return text;
}

Result<const nlohmann::json*> member(const PluginCall& call, std::string_view operation,
                                     std::string_view key) {
  const auto found = call.args.find(key);
  if (found == call.args.end())
    return fail(argument_error(
        operation, key,
        "command " + std::string(operation) + " missing required key " + std::string(key)));
  // Points into call.args, so it is valid only while the call is.
  return &*found;
}

}  // namespace

Result<std::string> text_argument(const PluginCall& call, std::string_view operation,
                                  std::string_view key) {
  auto value = member(call, operation, key);
  if (!value)
    return fail(std::move(value).error());
  if (!(*value)->is_string())
    return fail(argument_error(
        operation, key, "invalid type: " + describe_json_value(**value) + ", expected a string"));
  return (*value)->get<std::string>();
}

Result<std::uint64_t> id_argument(const PluginCall& call, std::string_view operation,
                                  std::string_view key) {
  auto value = member(call, operation, key);
  if (!value)
    return fail(std::move(value).error());
  // Parsed 5 passes; -1 and 5.0 are stored as signed and float numbers and fail here.
  if (!(*value)->is_number_unsigned())
    return fail(argument_error(
        operation, key,
        "invalid type: " + describe_json_value(**value) + ", expected an unsigned integer"));
  return (*value)->get<std::uint64_t>();
}

}  // namespace kg::shell
