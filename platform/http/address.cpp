#include "platform/http/address.h"

#include "platform/url/url.h"

namespace kg::http {

std::optional<std::string> serialized_address(std::string_view text) {
  Result<url::Url> parsed = url::parse(text);
  if (!parsed)
    return std::nullopt;
  return parsed->href();
}

std::string printable_address(std::string_view text) {
  return serialized_address(text).value_or(std::string(text));
}

}  // namespace kg::http
