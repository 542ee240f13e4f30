/*
 * Decodes strict Base64, passing the decoder's error text on as is, then refuses decoded bytes
 * that are not UTF-8.
 */
#include "setup/src/install/base64_text.h"

#include "platform/base/utf.h"
#include "platform/minisign/base64.h"

namespace kg::setup {

Result<std::string> decode_base64_text(std::string_view text) {
  auto bytes = minisign::decode_base64(text);
  if (!bytes)
    return fail(std::move(bytes).error());
  std::string decoded(bytes->begin(), bytes->end());
  if (const auto error = find_utf8_error(decoded)) {
    // No length means the bytes end mid-sequence: "YWLigg==" gives "ab" and two bytes of a longer
    // sequence.
    if (!error->length)
      return fail("incomplete utf-8 byte sequence from index " + std::to_string(error->index));
    return fail("invalid utf-8 sequence of " + std::to_string(*error->length) +
                " bytes from index " + std::to_string(error->index));
  }
  return decoded;
}

}  // namespace kg::setup
