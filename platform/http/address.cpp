#include "platform/http/address.h"

namespace kg::http {

// TEMPORARY until the URL serializer lands: the address as libcurl reports it.
std::string printable_address(std::string_view url) {
  return std::string(url);
}

}  // namespace kg::http
