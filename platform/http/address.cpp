/*
 * Serializes an address through the URL parser, and for printing falls back to the raw text,
 * passing the result through utf8_lossy unless it is already valid UTF-8.
 */
#include "platform/http/address.h"

#include "platform/base/utf.h"
#include "platform/url/url.h"

namespace kg::http {

std::optional<std::string> serialized_address(std::string_view text) {
  Result<url::Url> parsed = url::parse(text);
  if (!parsed)
    return std::nullopt;
  return parsed->href();
}

std::string printable_address(std::string_view text) {
  std::optional<std::string> address = serialized_address(text);
  if (address && is_valid_utf8(*address))
    return std::move(*address);
  return utf8_lossy(address ? *address : text);
}

}  // namespace kg::http
