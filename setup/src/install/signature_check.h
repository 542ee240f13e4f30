// The check that a downloaded installer was signed by the maker: its Minisign signature from the
// release manifest, verified against the built-in public key before anything reaches the disk.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/result.h"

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

}  // namespace kg::setup
