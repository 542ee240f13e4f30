// Minisign public keys and signatures: decoding from their file text and verification of bytes
// held in memory or, for prehashed signatures, of the digest of bytes hashed as they came, over
// libsodium (Ed25519, BLAKE2b-512).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::minisign {

inline constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
inline constexpr std::string_view kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";
inline constexpr std::string_view kDifferentKey =
    "The signature was created with a different key than the one provided";
inline constexpr std::string_view kVerificationFailed = "The signature verification failed";

using KeyId = std::array<std::uint8_t, 8>;
using Ed25519Signature = std::array<std::uint8_t, 64>;
using Digest = std::array<std::uint8_t, 64>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  // True for "ED" (the signature covers the BLAKE2b-512 digest of the data), false for the
  // legacy "Ed" (it covers the data itself).
  bool prehashed = false;
  KeyId key_id{};
  Ed25519Signature signature{};
  std::string untrusted_comment;
  std::string trusted_comment;
  // Covers `signature` followed by `trusted_comment`.
  Ed25519Signature global_signature{};
};

// Both file forms are read as lines split at line feeds, a carriage return before a line feed
// dropped; lines past the ones a form needs are ignored.

// A public-key file: an untrusted comment line, then the Base64 of the algorithm ("Ed" or "ED"),
// the key identifier and the Ed25519 key. Errors: kInvalidEncoding, then kUnsupportedAlgorithm
// for other algorithms.
Result<PublicKey> decode_public_key(std::string_view key_file_text);

// A signature file: the untrusted comment, the Base64 of the algorithm ("Ed" or "ED"), key
// identifier and signature, "trusted comment: " with the trusted comment, and the Base64 of the
// global signature. Errors: kInvalidEncoding, then kUnsupportedAlgorithm for other algorithms.
Result<Signature> decode_signature(std::string_view signature_file_text);

// The BLAKE2b-512 digest that a prehashed signature covers, taken over data that comes in pieces:
// the pieces added in order give the digest of the whole.
class DataDigest {
 public:
  DataDigest();
  DataDigest(DataDigest&& other) noexcept;
  DataDigest& operator=(DataDigest&& other) noexcept;
  ~DataDigest();

  void add(std::span<const std::uint8_t> piece);
  // The digest of everything added; nothing can be added afterwards.
  Digest finish() &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Checks, in this order, the key identifier (kDifferentKey), the signature over `data`, and the
// global signature over the signature and the trusted comment (kVerificationFailed).
Status verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> data);

// The same checks for a prehashed signature, given the digest of the data instead of the data. A
// legacy signature covers the data itself, never its digest: past the key identifier it fails
// with kVerificationFailed.
Status verify_digest(const PublicKey& key, const Signature& signature, const Digest& digest);

}  // namespace kg::minisign
