#include "setup/src/install/signature_check.h"

#include <string>

#include "platform/minisign/minisign.h"
#include "setup/src/install/base64_text.h"
#include "setup/src/install/public_key.h"

namespace kg::setup {

kg::Status verify_download(std::string_view signature_text, std::span<const std::uint8_t> bytes) {
  return verify_download_with_key(minisign_public_key_text(), signature_text, bytes);
}

kg::Status verify_download_with_key(std::string_view public_key_text,
                                    std::string_view signature_text,
                                    std::span<const std::uint8_t> bytes) {
  auto key_file = decode_base64_text(public_key_text);
  if (!key_file)
    return fail(std::move(key_file).error());
  auto key = minisign::decode_public_key(*key_file);
  if (!key)
    return fail(std::move(key).error());

  auto signature_file = decode_base64_text(signature_text);
  if (!signature_file)
    return fail(std::move(signature_file).error());
  auto signature = minisign::decode_signature(*signature_file);
  if (!signature)
    return fail(std::move(signature).error());

  // The verifier tells a foreign key from a bad signature; the page hears one text for both.
  if (!minisign::verify(*key, *signature, bytes))
    return fail(std::string(kDamagedDownload));
  return {};
}

}  // namespace kg::setup
