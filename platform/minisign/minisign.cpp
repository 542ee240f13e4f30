#include "platform/minisign/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/minisign/base64.h"

namespace kg::minisign {
namespace {

constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";
constexpr std::size_t kSignatureRecordSize = 2 + 8 + 64;
constexpr std::size_t kPublicKeyRecordSize = 2 + 8 + 32;

// The first `count` lines of `text` (fewer when it has fewer).
std::vector<std::string_view> first_lines(std::string_view text, std::size_t count) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < count) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r'))
      line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The bytes a Base64 line decodes to, when it decodes to exactly `size` of them.
std::optional<std::vector<std::uint8_t>> decode_record(std::string_view line, std::size_t size) {
  Result<std::vector<std::uint8_t>> bytes = decode_base64(line);
  if (!bytes || bytes->size() != size)
    return std::nullopt;
  return std::move(bytes).value();
}

// "Ed" (Ed25519 over the data) or "ED" (Ed25519 over its BLAKE2b-512 digest).
bool is_known_algorithm(const std::vector<std::uint8_t>& record) {
  return record[0] == 'E' && (record[1] == 'd' || record[1] == 'D');
}

template <std::size_t N>
std::array<std::uint8_t, N> take(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::array<std::uint8_t, N> out;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
  return out;
}

Failure<std::string> invalid_encoding() {
  return fail(std::string(kInvalidEncoding));
}

// The signature over `message` (the data, or for a prehashed signature its digest) and the
// global signature; the key identifier is the caller's to check first.
Status verify_message(const PublicKey& key, const Signature& signature,
                      std::span<const std::uint8_t> message) {
  // Picks libsodium's fastest implementations; safe to call from any thread, any number of times.
  if (sodium_init() < 0)
    return fail(std::string(kVerificationFailed));
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0)
    return fail(std::string(kVerificationFailed));

  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0)
    return fail(std::string(kVerificationFailed));
  return {};
}

}  // namespace

Result<PublicKey> decode_public_key(std::string_view key_file_text) {
  const std::vector<std::string_view> lines = first_lines(key_file_text, 2);
  if (lines.size() < 2)
    return invalid_encoding();
  const auto record = decode_record(lines[1], kPublicKeyRecordSize);
  if (!record)
    return invalid_encoding();
  if (!is_known_algorithm(*record))
    return fail(std::string(kUnsupportedAlgorithm));
  return PublicKey{take<8>(*record, 2), take<32>(*record, 10)};
}

Result<Signature> decode_signature(std::string_view signature_file_text) {
  const std::vector<std::string_view> lines = first_lines(signature_file_text, 4);
  if (lines.size() < 4)
    return invalid_encoding();
  const auto record = decode_record(lines[1], kSignatureRecordSize);
  if (!record || !lines[2].starts_with(kTrustedCommentPrefix))
    return invalid_encoding();
  const auto global_signature = decode_record(lines[3], 64);
  if (!global_signature)
    return invalid_encoding();
  if (!is_known_algorithm(*record))
    return fail(std::string(kUnsupportedAlgorithm));

  Signature signature;
  signature.prehashed = (*record)[1] == 'D';
  signature.key_id = take<8>(*record, 2);
  signature.signature = take<64>(*record, 10);
  signature.untrusted_comment = lines[0];
  signature.trusted_comment = lines[2].substr(kTrustedCommentPrefix.size());
  signature.global_signature = take<64>(*global_signature, 0);
  return signature;
}

struct DataDigest::State {
  crypto_generichash_state hash;
};

DataDigest::DataDigest() : state_(std::make_unique<State>()) {
  // Picks libsodium's fastest implementations (the digest is the same with any of them); safe to
  // call from any thread, any number of times.
  std::ignore = sodium_init();
  static_assert(std::tuple_size_v<Digest> == crypto_generichash_BYTES_MAX);
  crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

DataDigest::DataDigest(DataDigest&& other) noexcept = default;
DataDigest& DataDigest::operator=(DataDigest&& other) noexcept = default;
DataDigest::~DataDigest() = default;

void DataDigest::add(std::span<const std::uint8_t> piece) {
  crypto_generichash_update(&state_->hash, piece.data(), piece.size());
}

Digest DataDigest::finish() && {
  Digest digest;
  crypto_generichash_final(&state_->hash, digest.data(), digest.size());
  return digest;
}

Status verify(const PublicKey& key, const Signature& signature,
              std::span<const std::uint8_t> data) {
  // A foreign key is told before the data is hashed.
  if (signature.key_id != key.key_id)
    return fail(std::string(kDifferentKey));
  if (!signature.prehashed)
    return verify_message(key, signature, data);
  DataDigest digest;
  digest.add(data);
  return verify_message(key, signature, std::move(digest).finish());
}

Status verify_digest(const PublicKey& key, const Signature& signature, const Digest& digest) {
  if (signature.key_id != key.key_id)
    return fail(std::string(kDifferentKey));
  if (!signature.prehashed)
    return fail(std::string(kVerificationFailed));
  return verify_message(key, signature, digest);
}

}  // namespace kg::minisign
