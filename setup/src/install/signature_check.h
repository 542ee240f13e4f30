// The check that a downloaded installer was signed by the maker: its Minisign signature from the
// release manifest, verified against the built-in public key before anything reaches the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/result.h"
#include "platform/minisign/minisign.h"

namespace kg::setup {

inline constexpr std::string_view kDamagedDownload =
    "the download is damaged or was not signed by KesselGrint";

// Verifies `bytes` in place (no copy) against `signature_text`, the Base64 of a Minisign signature
// file, with the built-in public key. Errors: the texts of decode_base64_text for the signature
// text, "Invalid encoding in minisign data" or "This signature algorithm is not supported by this
// implementation" for its content, and kDamagedDownload for every failed verification.
kg::Status verify_download(std::string_view signature_text, std::span<const std::uint8_t> bytes);

// The same check with `public_key_text`, the Base64 of a Minisign public-key file, as the key.
kg::Status verify_download_with_key(std::string_view public_key_text,
                                    std::string_view signature_text,
                                    std::span<const std::uint8_t> bytes);

// The same check for a download whose signature is known before its bytes arrive. A prehashed
// signature covers the BLAKE2b-512 digest of the bytes, so each block is hashed as it is added and
// the decision at the end verifies the digest only; a legacy signature covers the bytes themselves
// and is checked over them at the end, with no block added. The signature is decoded at once to
// learn its kind; its errors, like every other answer, come from finish().
class DownloadCheck {
 public:
  // With the built-in public key.
  explicit DownloadCheck(std::string_view signature_text);
  DownloadCheck(std::string_view public_key_text, std::string_view signature_text);

  // True when add() hashes the blocks: the signature is a prehashed one.
  bool hashes_blocks() const { return digest_.has_value(); }
  // The download's next block: hashed when hashes_blocks(), else not needed.
  void add(std::span<const std::uint8_t> block);
  // Decides over `bytes`, for a prehashed signature the blocks added, in order, and answers as
  // verify_download_with_key answers for them. Bytes of another length than the blocks hashed are
  // refused with kDamagedDownload.
  kg::Status finish(std::span<const std::uint8_t> bytes) &&;

 private:
  Result<minisign::PublicKey> key_;
  Result<minisign::Signature> signature_;
  std::optional<minisign::DataDigest> digest_;
  std::uint64_t hashed_ = 0;
};

}  // namespace kg::setup
