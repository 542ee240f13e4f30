// Text carried as standard Base64: the built-in public key and the release manifest's signature.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::setup {

// Strict standard Base64 decoding (see kg::minisign::decode_base64 for its texts), then a UTF-8
// check of the decoded bytes: "invalid utf-8 sequence of {length} bytes from index {index}" or
// "incomplete utf-8 byte sequence from index {index}".
Result<std::string> decode_base64_text(std::string_view text);

}  // namespace kg::setup
