/*
 * Runs the minisign command-line tool and holds small helpers for signing tests. run_program
 * spawns a program from PATH with this process's environment and waits for it. minisign_sign and
 * minisign_generate go through run_program and report a nonzero exit as a test failure instead of
 * stopping the test. base64_encode uses libsodium's original alphabet with padding.
 */
#include "tests/support/minisign_tool.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace kg::testing {

std::string test_secret_key_file() {
  // KG_TEST_KEYS_DIR is a string literal, joined to the file name at compile time.
  return KG_TEST_KEYS_DIR "/test-minisign.key";
}

std::string test_public_key_file() {
  return KG_TEST_KEYS_DIR "/test-minisign.pub";
}

int run_program(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    // The const_cast is needed only because argv's type asks for char*; posix_spawnp does not
    // write to the strings.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << arguments[0];
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal also gives -1, the same as a spawn failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string minisign_sign(const std::string& file, const SignOptions& options) {
  const std::string signature_file = file + ".minisig";
  std::vector<std::string> arguments = {
      "minisign", "-S", "-q",           "-s", options.secret_key_file, "-m",
      file,       "-x", signature_file, "-t", options.trusted_comment};
  if (!options.untrusted_comment.empty())
    arguments.insert(arguments.end(), {"-c", options.untrusted_comment});
  if (options.legacy)
    arguments.push_back("-l");
  EXPECT_EQ(run_program(arguments), 0) << "minisign could not sign " << file;
  // The signature file is read even when signing failed; read_file then adds its own failure and
  // gives empty text.
  return read_file(signature_file);
}

void minisign_generate(const std::string& public_key_file, const std::string& secret_key_file) {
  // -W makes a key without a password, so no prompt can block the test.
  EXPECT_EQ(run_program({"minisign", "-G", "-W", "-p", public_key_file, "-s", secret_key_file}), 0);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64_encode(std::string_view bytes) {
  // The length includes the terminating NUL: 3 bytes give 4 characters plus the NUL, 5 in all.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

}  // namespace kg::testing
