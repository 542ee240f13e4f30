/*
 * Tests the minisign verifier against signature files made by the test tool helpers. Each fixture
 * test signs data in a fresh temporary folder, then reads the result with decode_signature and
 * checks it with verify or verify_digest. The helpers with_line and line cut and splice single
 * lines of a signature file, which yields tampered, borrowed and malformed inputs. Every outcome
 * is compared as an error text: "" for success, otherwise one of the library's error constants.
 */
#include "platform/minisign/minisign.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/minisign/base64.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/temp_dir.h"

namespace kg::minisign {
namespace {

using namespace std::string_literals;
using testing::read_file;

// Views the characters as bytes without copying, so the span is valid only while `text` is.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A key that fails to decode is recorded as a test failure, but an empty PublicKey is still
// returned so the calling test runs on and then fails its own checks.
PublicKey test_key() {
  auto key = decode_public_key(read_file(testing::test_public_key_file()));
  EXPECT_TRUE(key.ok()) << key.error();
  return key.ok() ? *key : PublicKey{};
}

// Folds both stages into one string: a decode error is returned before the key is used at all, so
// a malformed file reports its encoding error even when signed by another key.
std::string verify_error(const PublicKey& key, std::string_view signature_file,
                         std::string_view data) {
  const auto signature = decode_signature(signature_file);
  if (!signature)
    return signature.error();
  const Status verified = verify(key, *signature, as_bytes(data));
  return verified ? "" : verified.error();
}

// Replaces line `index` (from 0) of a signature file.
std::string with_line(std::string_view file, std::size_t index, std::string_view line) {
  // Splits at each '\n' and rejoins with '\n' after every line, so any '\r' stays part of its
  // line; `index` must name an existing line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find('\n', start);
    lines.emplace_back(file.substr(start, end - start));
    start = end + 1;
  }
  lines[index] = line;
  std::string out;
  for (const std::string& l : lines) {
    out += l + "\n";
  }
  return out;
}

// Skips `index` line feeds; on the last line without a '\n', find gives npos and substr takes the
// rest.
std::string line(std::string_view file, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = file.find('\n', start) + 1;
  }
  return std::string(file.substr(start, file.find('\n', start) - start));
}

// Each test gets its own TempDir, and sign writes `data` there as installer.exe and returns the
// text of its signature file.
class SignedByTheTool : public ::testing::Test {
 protected:
  std::string sign(std::string_view data, const testing::SignOptions& options = {}) {
    return testing::minisign_sign(dir_.write("installer.exe", std::string(data)), options);
  }

  testing::TempDir dir_;
  // The `s` suffix keeps the embedded NUL and everything after it; without it the string would end
  // after "MZ\x90". The CR LF and 0xFF 0xFE bytes show the data is hashed as raw bytes.
  const std::string data_ = "MZ\x90\0 a small installer\r\n with \xFF\xFE bytes"s;
};

// Both signature formats are covered, each over the data and over empty data; a non-legacy
// signature must decode as prehashed.
TEST_F(SignedByTheTool, PrehashedAndLegacySignaturesVerify) {
  for (const bool legacy : {false, true}) {
    for (const std::string& data : {data_, std::string()}) {
      testing::SignOptions options;
      options.legacy = legacy;
      options.trusted_comment = "timestamp:1700000000\tfile:installer.exe";
      options.untrusted_comment = "signature from the test key";
      const auto signature = decode_signature(sign(data, options));
      ASSERT_TRUE(signature.ok()) << signature.error();
      EXPECT_EQ(signature->prehashed, !legacy);
      // The untrusted comment keeps its prefix, while the trusted comment is given without
      // "trusted comment: ".
      EXPECT_EQ(signature->untrusted_comment, "untrusted comment: signature from the test key");
      EXPECT_EQ(signature->trusted_comment, "timestamp:1700000000\tfile:installer.exe");
      const Status verified = verify(test_key(), *signature, as_bytes(data));
      EXPECT_TRUE(verified.ok()) << "legacy " << legacy << ": " << verified.error();
    }
  }
}

TEST_F(SignedByTheTool, TamperingIsFound) {
  for (const bool legacy : {false, true}) {
    testing::SignOptions options;
    options.legacy = legacy;
    const std::string file = sign(data_, options);

    std::string changed = data_;
    // Byte 5 is 'a' (after 'M', 'Z', 0x90, NUL, space); flipping its low bit gives '`'.
    changed[5] ^= 0x01;
    EXPECT_EQ(verify_error(test_key(), file, changed), kVerificationFailed);
    EXPECT_EQ(verify_error(test_key(), file, data_ + "x"), kVerificationFailed);
    EXPECT_EQ(
        verify_error(test_key(), with_line(file, 2, "trusted comment: KesselGrint test"), data_),
        kVerificationFailed);

    // Another file's valid signature cannot borrow this file's trusted comment.
    const std::string other = sign("another installer", options);
    EXPECT_EQ(verify_error(test_key(), other, "another installer"), "");
    EXPECT_EQ(verify_error(test_key(), with_line(file, 1, line(other, 1)), "another installer"),
              kVerificationFailed);
  }
}

TEST_F(SignedByTheTool, AnotherKeyIsToldApart) {
  const std::string public_file = dir_.str() + "/other.pub";
  const std::string secret_file = dir_.str() + "/other.key";
  testing::minisign_generate(public_file, secret_file);
  testing::SignOptions options;
  options.secret_key_file = secret_file;
  const std::string file = sign(data_, options);

  // The key identifier is compared before any signature check, which gives kDifferentKey rather
  // than kVerificationFailed.
  EXPECT_EQ(verify_error(test_key(), file, data_), kDifferentKey);
  const auto other_key = decode_public_key(read_file(public_file));
  ASSERT_TRUE(other_key.ok());
  EXPECT_EQ(verify_error(*other_key, file, data_), "");

  // The other key's identifier on a signature it did not make.
  PublicKey impostor = *other_key;
  // The identifiers now match but the key bytes are the other key's, so the failure comes from the
  // signature check itself: an identifier alone is not enough.
  impostor.key_id = test_key().key_id;
  EXPECT_EQ(verify_error(impostor, sign(data_), data_), kVerificationFailed);
}

TEST_F(SignedByTheTool, ADigestTakenInPiecesVerifiesAsTheWhole) {
  // 70000 extra bytes spread the data over hundreds of hash blocks.
  const std::string data = data_ + std::string(70000, 'k');
  const auto digest_in_pieces = [](std::string_view bytes, std::size_t piece) {
    DataDigest digest;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      digest.add(as_bytes(bytes.substr(at, piece)));
    // finish is called on an rvalue, so the digest is used up once finished.
    return std::move(digest).finish();
  };
  const auto prehashed = decode_signature(sign(data));
  ASSERT_TRUE(prehashed.ok()) << prehashed.error();
  // Pieces of one byte, of a BLAKE2b block and one more, and the whole at once.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{129}, data.size()}) {
    const Status verified = verify_digest(test_key(), *prehashed, digest_in_pieces(data, piece));
    EXPECT_TRUE(verified.ok()) << "pieces of " << piece << ": " << verified.error();
  }

  std::string changed = data;
  // Only the last byte differs, so a digest that skipped the tail would wrongly match.
  changed[changed.size() - 1] ^= 0x01;
  testing::SignOptions legacy;
  legacy.legacy = true;
  const auto other_public = dir_.str() + "/other.pub";
  const auto other_secret = dir_.str() + "/other.key";
  testing::minisign_generate(other_public, other_secret);
  testing::SignOptions other_key;
  other_key.secret_key_file = other_secret;
  struct Case {
    std::string name;
    std::string signature_file;
    std::string digest_of;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"another file's digest", sign(data), changed, kVerificationFailed},
      {"the data's own digest under another trusted comment",
       with_line(sign(data), 2, "trusted comment: KesselGrint test"), data, kVerificationFailed},
      // A legacy signature covers the data, never a digest, even the digest of its data.
      {"legacy", sign(data, legacy), data, kVerificationFailed},
      {"another key", sign(data, other_key), data, kDifferentKey},
  };
  // Every case must still decode; the failures appear only when verify_digest runs.
  for (const Case& c : cases) {
    const auto signature = decode_signature(c.signature_file);
    ASSERT_TRUE(signature.ok()) << c.name;
    const Status verified =
        verify_digest(test_key(), *signature, digest_in_pieces(c.digest_of, 4096));
    EXPECT_EQ(verified.ok() ? "" : verified.error(), c.error) << c.name;
  }
}

TEST_F(SignedByTheTool, LineEndsAndExtraLines) {
  const std::string file = sign(data_);
  std::string crlf;
  // Turns every '\n' into "\r\n" to check that CR LF line ends are read like LF.
  for (const char c : file) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  EXPECT_EQ(verify_error(test_key(), crlf, data_), "");
  // Lines after the fourth are ignored.
  EXPECT_EQ(verify_error(test_key(), file + "a fifth line\nand a sixth", data_), "");
  ASSERT_EQ(file.back(), '\n');
  // A missing final line feed is accepted.
  EXPECT_EQ(verify_error(test_key(), file.substr(0, file.size() - 1), data_), "");

  // A carriage return counts only before a line feed.
  EXPECT_EQ(verify_error(test_key(), file.substr(0, file.size() - 1) + "\r", data_),
            kInvalidEncoding);
  // The trusted comment keeps a carriage return that does not end its line.
  EXPECT_EQ(verify_error(test_key(), with_line(file, 2, line(file, 2) + "\r\r"), data_),
            kVerificationFailed);
}

TEST_F(SignedByTheTool, MalformedFilesAreRejected) {
  const std::string file = sign(data_);
  const std::string record_line = line(file, 1);
  auto record = decode_base64(record_line);
  ASSERT_TRUE(record.ok());
  // Rewrites only the first two bytes of the decoded record and encodes it again, so the record
  // keeps its length and stays valid Base64.
  const auto with_algorithm = [&](char first, char second) {
    std::vector<std::uint8_t> bytes = *record;
    bytes[0] = static_cast<std::uint8_t>(first);
    bytes[1] = static_cast<std::uint8_t>(second);
    return with_line(file, 1,
                     testing::base64_encode({reinterpret_cast<char*>(bytes.data()), bytes.size()}));
  };
  // Correct Base64 whose 73 bytes are rejected as too short a record.
  const std::string short_record = testing::base64_encode(std::string(73, 'E'));

  struct Case {
    std::string name;
    std::string file;
    std::string_view error;
  };
  // The case with both a bad global signature line and an unknown algorithm shows that all
  // encoding checks run before the algorithm check.
  const std::vector<Case> cases = {
      {"empty", "", kInvalidEncoding},
      {"one line", line(file, 0) + "\n", kInvalidEncoding},
      {"three lines", file.substr(0, file.find('\n', file.find("trusted comment: ")) + 1),
       kInvalidEncoding},
      {"record not Base64", with_line(file, 1, record_line + " "), kInvalidEncoding},
      {"record too short", with_line(file, 1, short_record), kInvalidEncoding},
      {"no trusted comment prefix", with_line(file, 2, "trusted comment:x"), kInvalidEncoding},
      {"prefix only, in capitals", with_line(file, 2, "Trusted comment: "), kInvalidEncoding},
      {"global signature too long", with_line(file, 3, line(file, 3) + "AAAA"), kInvalidEncoding},
      {"broken global signature beats the algorithm",
       with_line(with_algorithm('E', 'x'), 3, "AAAA"), kInvalidEncoding},
      {"algorithm Ex", with_algorithm('E', 'x'), kUnsupportedAlgorithm},
      {"algorithm ed", with_algorithm('e', 'd'), kUnsupportedAlgorithm},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verify_error(test_key(), c.file, data_), c.error) << c.name;
  }
  // An empty comment after the exact prefix decodes, but it fails the global signature made over
  // the original comment.
  EXPECT_EQ(verify_error(test_key(), with_line(file, 2, "trusted comment: "), data_),
            kVerificationFailed);
}

TEST(PublicKeyFile, DecodesTheSecondLine) {
  const std::string file = read_file(testing::test_public_key_file());
  const auto key = decode_public_key(file);
  ASSERT_TRUE(key.ok()) << key.error();
  // minisign names the key by its identifier read as a little-endian number.
  std::string id;
  // Walks the identifier from its last byte to its first, so the bytes {0x01, 0x02} print as
  // "0201".
  for (auto it = key->key_id.rbegin(); it != key->key_id.rend(); ++it) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", *it);
    id += hex;
  }
  EXPECT_EQ(line(file, 0), "untrusted comment: minisign public key " + id);

  const std::string record_line = line(file, 1);
  const auto record = decode_base64(record_line);
  ASSERT_TRUE(record.ok());
  // Builds a two-line public key file with CR LF ends and an arbitrary comment, around the given
  // record bytes.
  const auto with_record = [&](std::vector<std::uint8_t> bytes) {
    return "untrusted comment: any\r\n" +
           testing::base64_encode({reinterpret_cast<char*>(bytes.data()), bytes.size()}) + "\r\n";
  };
  std::vector<std::uint8_t> prehashed = *record;
  // The prehashed algorithm byte is accepted in a public key; an unknown one gives
  // kUnsupportedAlgorithm.
  prehashed[1] = 'D';
  std::vector<std::uint8_t> unknown = *record;
  unknown[1] = 'x';
  std::vector<std::uint8_t> truncated(record->begin(), record->end() - 1);

  EXPECT_TRUE(decode_public_key(with_record(*record)).ok());
  EXPECT_TRUE(decode_public_key(with_record(prehashed)).ok());
  EXPECT_EQ(decode_public_key(with_record(unknown)).error(), kUnsupportedAlgorithm);
  EXPECT_EQ(decode_public_key(with_record(truncated)).error(), kInvalidEncoding);
  // A record line alone, without a comment line before it, is rejected.
  EXPECT_EQ(decode_public_key(record_line).error(), kInvalidEncoding);
  EXPECT_EQ(decode_public_key("").error(), kInvalidEncoding);
}

}  // namespace
}  // namespace kg::minisign
