// Signing with the real minisign tool and the test key pair in tests/keys, for tests that need
// files signed as the maker signs installers (with the test key in place of the maker's).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kg::testing {

// The test key pair, made by `minisign -G -W` (no password). Never the maker's key.
std::string test_secret_key_file();
std::string test_public_key_file();

struct SignOptions {
  std::string secret_key_file = test_secret_key_file();
  std::string trusted_comment = "KesselGrint test installer";
  std::string untrusted_comment;  // empty: minisign's own
  bool legacy = false;            // "Ed" over the bytes instead of "ED" over their digest
};

// Signs `file` with `minisign -S` and returns the text of the signature file it wrote (beside
// the file, with ".minisig" appended).
std::string minisign_sign(const std::string& file, const SignOptions& options = {});

// Makes a new password-less key pair with `minisign -G -W` at the two paths.
void minisign_generate(const std::string& public_key_file, const std::string& secret_key_file);

// Runs a program (looked up on PATH) with these arguments, no shell between; its exit code.
int run_program(const std::vector<std::string>& arguments);

std::string read_file(const std::string& path);

// Standard Base64 with pad characters, as the release manifest carries a signature.
std::string base64_encode(std::string_view bytes);

}  // namespace kg::testing
