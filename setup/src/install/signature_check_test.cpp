/*
 * Tests the Minisign download check against signatures made by the minisign tool with a test key
 * pair in a temporary folder, handing the key and signature over as Base64 texts, as the manifest
 * carries them. They cover both signature kinds, one damage text for every failed verification,
 * the exact decode errors for malformed texts, that DownloadCheck fed in blocks answers as the
 * one-shot check does, and how the built-in key relates to the test key.
 */
#include "setup/src/install/signature_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/minisign/minisign.h"
#include "setup/src/install/base64_text.h"
#include "setup/src/install/public_key.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/temp_dir.h"

namespace kg::setup {
namespace {

using namespace std::string_literals;
using testing::base64_encode;

// The texts the minisign library gives for bad content, compared verbatim below.
constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";

// A view over the text's own bytes, with no copy; valid only while the text lives.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class SignatureCheck : public ::testing::Test {
 protected:
  // The signature file minisign writes for `data`.
  std::string sign(std::string_view data, const testing::SignOptions& options = {}) {
    // Writes the data to a file in the temporary folder and returns the text of the signature file
    // the tool makes for it.
    return testing::minisign_sign(dir_.write("KesselGrintInstaller.exe", std::string(data)),
                                  options);
  }

  // What the check answers for a signature file carried in the manifest as its Base64.
  std::string check(std::string_view signature_file, std::string_view data) {
    return check_text(base64_encode(signature_file), data);
  }
  std::string check_text(std::string_view signature_text, std::string_view data) {
    const Status status = verify_download_with_key(test_key_text_, signature_text, as_bytes(data));
    // An empty string means success, so each table case compares one string.
    return status ? "" : status.error();
  }

  testing::TempDir dir_;
  // The test public-key file, Base64-encoded like the built-in key, so these checks never depend
  // on which key is built in.
  const std::string test_key_text_ =
      base64_encode(testing::read_file(testing::test_public_key_file()));
  // Holds an embedded NUL and a high byte, which the s suffix keeps, plus 5000 filler bytes, so
  // the data spans many BLAKE2b blocks.
  const std::string data_ = "MZ\x90\0\x03 installer body \xFF"s + std::string(5000, 'k');
};

TEST_F(SignatureCheck, AcceptsPrehashedAndLegacySignaturesOfTheTool) {
  // Default signing gives a prehashed signature; the legacy option gives one over the raw bytes.
  EXPECT_EQ(check(sign(data_), data_), "");
  testing::SignOptions legacy;
  legacy.legacy = true;
  EXPECT_EQ(check(sign(data_, legacy), data_), "");

  // Turning every line feed into CRLF must still decode and verify.
  std::string crlf;
  for (const char c : sign(data_)) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  EXPECT_EQ(check(crlf, data_), "");
}

TEST_F(SignatureCheck, EveryFailedVerificationGivesTheSameText) {
  const std::string file = sign(data_);

  std::string changed = data_;
  // One flipped bit at offset 100, and dropping the first byte, both fail as damage.
  changed[100] ^= 0x20;
  EXPECT_EQ(check(file, changed), kDamagedDownload);
  EXPECT_EQ(check(file, data_.substr(1)), kDamagedDownload);

  // 18 is the length of "\ntrusted comment: ", so the insert lands at the start of the comment
  // text, which the signature covers.
  const std::size_t comment = file.find("\ntrusted comment: ") + 18;
  std::string other_comment = file;
  other_comment.insert(comment, "x");
  EXPECT_EQ(check(other_comment, data_), kDamagedDownload);

  const std::string other_public = dir_.str() + "/other.pub";
  const std::string other_secret = dir_.str() + "/other.key";
  testing::minisign_generate(other_public, other_secret);
  testing::SignOptions other_key;
  other_key.secret_key_file = other_secret;
  other_key.legacy = true;
  // A signature by another key pair still decodes, yet fails with the same damage text.
  EXPECT_EQ(check(sign(data_, other_key), data_), kDamagedDownload);
}

TEST_F(SignatureCheck, MalformedSignatureTextsAndFiles) {
  testing::SignOptions options;
  options.trusted_comment = "KesselGrint test installer 1";  // makes the Base64 end in a pad
  const std::string file = sign(data_, options);
  const std::string text = base64_encode(file);
  // The pads let the "pads dropped" case cut the text at its first '='.
  ASSERT_TRUE(text.ends_with("=") || text.ends_with("=="));
  // More than two 76-character lines, so the wrapped text has a line feed at offset 76.
  ASSERT_GT(text.size(), 76u * 2);

  std::string wrapped;  // as `base64` writes it: lines of 76 characters
  for (std::size_t i = 0; i < text.size(); i += 76) {
    wrapped += text.substr(i, 76) + "\n";
  }
  // The file up to the line feed before its last line: the signature file without its final line.
  const std::string three_lines = file.substr(0, file.rfind('\n', file.size() - 2) + 1);
  std::string unknown_algorithm = file;
  unknown_algorithm[file.find('\n') + 1] = 'F';  // the record line's first Base64 character

  struct Case {
    std::string name;
    std::string signature_text;
    std::string error;
  };
  // The Base64 decoder names a stray symbol by code and offset: 10 at offset 76 for the wrapped
  // text, and 32 at offset 9 for the plain file, the space after "untrusted".
  const std::vector<Case> cases = {
      {"Base64 in lines", wrapped, "Invalid symbol 10, offset 76."},
      {"a trailing line feed", text + "\n",
       "Invalid symbol 10, offset " + std::to_string(text.size()) + "."},
      {"pads dropped", text.substr(0, text.find('=')), "Invalid padding"},
      {"the plain file", file, "Invalid symbol 32, offset 9."},
      {"not UTF-8", base64_encode("untrusted comment: \xFF\n"),
       "invalid utf-8 sequence of 1 bytes from index 19"},
      {"empty", "", std::string(kInvalidEncoding)},
      {"three lines", base64_encode(three_lines), std::string(kInvalidEncoding)},
      {"unknown algorithm", base64_encode(unknown_algorithm), std::string(kUnsupportedAlgorithm)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_text(c.signature_text, data_), c.error) << c.name;
  }
}

TEST_F(SignatureCheck, BlockByBlockItAnswersAsOverTheWholeBytes) {
  testing::SignOptions legacy;
  legacy.legacy = true;
  const std::string other_public = dir_.str() + "/other.pub";
  const std::string other_secret = dir_.str() + "/other.key";
  testing::minisign_generate(other_public, other_secret);
  testing::SignOptions other_key;
  other_key.secret_key_file = other_secret;
  std::string changed = data_;
  // One bit near the end, so a prehashed check meets it only in the last blocks.
  changed[changed.size() - 2] ^= 0x04;

  struct Case {
    std::string name;
    std::string key_text;
    std::string signature_text;
    std::string data;
    bool hashes_blocks;
    std::string error;
  };
  const std::string prehashed = base64_encode(sign(data_));
  // hashes_blocks follows the signature alone: false when it fails to decode, true for a prehashed
  // one even beside a broken key.
  const std::vector<Case> cases = {
      {"prehashed", test_key_text_, prehashed, data_, true, ""},
      {"legacy", test_key_text_, base64_encode(sign(data_, legacy)), data_, false, ""},
      {"prehashed, changed", test_key_text_, prehashed, changed, true,
       std::string(kDamagedDownload)},
      {"legacy, changed", test_key_text_, base64_encode(sign(data_, legacy)), changed, false,
       std::string(kDamagedDownload)},
      {"another key", test_key_text_, base64_encode(sign(data_, other_key)), data_, true,
       std::string(kDamagedDownload)},
      {"the plain file", test_key_text_, sign(data_), data_, false, "Invalid symbol 32, offset 9."},
      {"two lines", test_key_text_, base64_encode("untrusted comment: x\nRn\n"), data_, false,
       std::string(kInvalidEncoding)},
      // The key's error comes before the signature's, and a good signature does not hide it.
      {"broken key", "@", "@", data_, false, "Invalid symbol 64, offset 0."},
      {"broken key, good signature", base64_encode("no key"), prehashed, data_, true,
       std::string(kInvalidEncoding)},
  };
  for (const Case& c : cases) {
    // Pieces of one byte, of a few BLAKE2b blocks and one more, and the whole at once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{385}, c.data.size()}) {
      const std::string label = c.name + ", pieces of " + std::to_string(piece);
      DownloadCheck check(c.key_text, c.signature_text);
      EXPECT_EQ(check.hashes_blocks(), c.hashes_blocks) << label;
      // With 385 the last piece holds only what is left; substr clips it at the end of the data.
      for (std::size_t at = 0; at < c.data.size(); at += piece)
        check.add(as_bytes(std::string_view(c.data).substr(at, piece)));
      // finish gets the whole data: a legacy signature is checked over it, while for a prehashed
      // one only its length is compared with the bytes hashed.
      const Status status = std::move(check).finish(as_bytes(c.data));
      EXPECT_EQ(status ? "" : status.error(), c.error) << label;
    }
  }

  // The decision is over the blocks added: bytes of another length are refused.
  for (const std::string& text : {prehashed, base64_encode(sign(data_, legacy))}) {
    // For the legacy text no block is hashed, so the longer bytes fail verification; for the
    // prehashed text they fail the length check.
    DownloadCheck check(test_key_text_, text);
    check.add(as_bytes(data_));
    const Status status = std::move(check).finish(as_bytes(data_ + "x"));
    EXPECT_EQ(status ? "" : status.error(), kDamagedDownload);
  }
}

TEST_F(SignatureCheck, OnlyTheBuiltInKeyIsTrusted) {
  // The built-in key is a whole public-key file that decodes without error.
  const auto key_file = decode_base64_text(minisign_public_key_text());
  ASSERT_TRUE(key_file.ok()) << key_file.error();
  ASSERT_TRUE(minisign::decode_public_key(*key_file).ok());

  const std::string text = base64_encode(sign(data_));
  ASSERT_EQ(check_text(text, data_), "");  // the check itself, with the test key
  const Status built_in = verify_download(text, as_bytes(data_));
  // Whether the built-in key equals the test key depends on the build setting, so both outcomes
  // are accepted.
  if (minisign_public_key_text() == test_key_text_) {
    EXPECT_TRUE(built_in.ok()) << "a test build with the test key built in";
  } else {
    ASSERT_FALSE(built_in.ok());
    // A foreign key gives the damage text, not a decode error.
    EXPECT_EQ(built_in.error(), kDamagedDownload);
  }
}

}  // namespace
}  // namespace kg::setup
