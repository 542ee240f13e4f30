#include "setup/src/install/signature_check.h"

#include <string>

#include "setup/src/install/base64_text.h"
#include "setup/src/install/public_key.h"

namespace kg::setup {
namespace {

Result<minisign::PublicKey> decode_key(std::string_view public_key_text) {
  auto key_file = decode_base64_text(public_key_text);
  if (!key_file)
    return fail(std::move(key_file).error());
  return minisign::decode_public_key(*key_file);
}

Result<minisign::Signature> decode_signature(std::string_view signature_text) {
  auto signature_file = decode_base64_text(signature_text);
  if (!signature_file)
    return fail(std::move(signature_file).error());
  return minisign::decode_signature(*signature_file);
}

}  // namespace

kg::Status verify_download(std::string_view signature_text, std::span<const std::uint8_t> bytes) {
  return verify_download_with_key(minisign_public_key_text(), signature_text, bytes);
}

kg::Status verify_download_with_key(std::string_view public_key_text,
                                    std::string_view signature_text,
                                    std::span<const std::uint8_t> bytes) {
  DownloadCheck check(public_key_text, signature_text);
  check.add(bytes);
  return std::move(check).finish(bytes);
}

DownloadCheck::DownloadCheck(std::string_view signature_text)
    : DownloadCheck(minisign_public_key_text(), signature_text) {}

DownloadCheck::DownloadCheck(std::string_view public_key_text, std::string_view signature_text)
    : key_(decode_key(public_key_text)), signature_(decode_signature(signature_text)) {
  if (signature_ && signature_->prehashed)
    digest_.emplace();
}

void DownloadCheck::add(std::span<const std::uint8_t> block) {
  if (!digest_)
    return;
  digest_->add(block);
  hashed_ += block.size();
}

kg::Status DownloadCheck::finish(std::span<const std::uint8_t> bytes) && {
  // The key's errors first, then the signature's, as when both are decoded here.
  if (!key_)
    return fail(std::move(key_).error());
  if (!signature_)
    return fail(std::move(signature_).error());
  // A digest stands for these bytes only if it was taken over as many.
  if (digest_ && hashed_ != bytes.size())
    return fail(std::string(kDamagedDownload));
  // The verifier tells a foreign key from a bad signature; the page hears one text for both.
  const Status verified =
      digest_ ? minisign::verify_digest(*key_, *signature_, std::move(*digest_).finish())
              : minisign::verify(*key_, *signature_, bytes);
  if (!verified)
    return fail(std::string(kDamagedDownload));
  return {};
}

}  // namespace kg::setup
