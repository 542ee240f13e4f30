// The generated table over the test page, and the shell's serving rules applied to it.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/shell/assets/page_serving.h"
#include "setup/config/page_files/asset_table.h"

namespace kg::shell {
namespace {

namespace fs = std::filesystem;

// The base policy handed to serve_page_file. For HTML pages, the serving rules append a script-src
// directive built from the page's script hashes.
constexpr std::string_view kPolicy =
    "default-src 'self'; img-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:";

// Reads a file of the fixture page folder byte for byte, for comparison with what the embedded
// table yields.
std::string fixture_file(const std::string& relative) {
  std::ifstream in(fs::path(KG_FIXTURE_PAGE_DIR) / relative, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

std::string text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Produces a CSP hash source: SHA-256 of the bytes, base64 in the original padded alphabet,
// wrapped as 'sha256-…'. A 32-byte digest gives 44 base64 characters, so the source has 8 + 44 + 1
// = 53, the length checked below. The 64-byte buffer holds the 44 characters and the terminator.
std::string sha256_source(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char base64[64];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

// "(none)" stands for an absent header, so rows can expect no Content-Security-Policy by that
// text.
std::string header(const PageResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name)
      return value;
  }
  return "(none)";
}

class PageFiles : public ::testing::Test {
 protected:
  AssetProvider assets_{setup::asset_table()};
};

// Keys are "/" plus the path relative to the fixture folder. Sorting std::string compares bytes,
// so list_assets must return keys in byte order. Each entry's brotli stream and lookup_asset must
// both give the file's exact bytes.
TEST_F(PageFiles, EveryFileIsStoredCompressedUnderItsKeyInByteOrder) {
  std::vector<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(KG_FIXTURE_PAGE_DIR)) {
    if (entry.is_regular_file())
      on_disk.push_back("/" + entry.path().lexically_relative(KG_FIXTURE_PAGE_DIR).string());
  }
  std::sort(on_disk.begin(), on_disk.end());
  std::vector<std::string> listed;
  for (const AssetEntry& entry : assets_.list_assets()) {
    listed.emplace_back(entry.key);
    const std::string file = fixture_file(std::string(entry.key.substr(1)));
    EXPECT_EQ(text(*decompress_brotli(entry.brotli)), file) << entry.key;
    EXPECT_EQ(text(*assets_.lookup_asset(entry.key)), file) << entry.key;
  }
  EXPECT_EQ(listed, on_disk);
  // Lookup is case-sensitive and needs the leading slash. Fallback to index.html belongs to
  // serve_page_file, not to lookup_asset.
  EXPECT_EQ(assets_.lookup_asset("/SETUP.html"), std::nullopt);
  EXPECT_EQ(assets_.lookup_asset("setup.html"), std::nullopt);
}

TEST_F(PageFiles, ScriptHashesAreRecomputedFromTheDecompressedScripts) {
  std::vector<std::string> expected;
  for (const AssetEntry& entry : assets_.list_assets()) {
    // Hashes are gathered in list order, from the decompressed text rather than from anything
    // stored with the table.
    if (entry.key.ends_with(".js"))
      expected.push_back(sha256_source(text(*assets_.lookup_asset(entry.key))));
  }
  ASSERT_EQ(expected.size(), 3u);
  // The setup page gets exactly the three script hashes, in list order.
  const std::vector<std::string_view> for_setup = assets_.script_hashes_for_page("/setup.html");
  EXPECT_EQ(std::vector<std::string>(for_setup.begin(), for_setup.end()), expected);
  for (const std::string& hash : expected)
    EXPECT_EQ(hash.size(), 53u);

  // The main product's page has one inline script; its hash follows the three.
  const std::string inline_text = R"(document.documentElement.dataset.inline = "ran";)";
  expected.push_back(sha256_source(inline_text));
  // index.html's list is the same three plus its inline script's hash, last.
  const std::vector<std::string_view> for_index = assets_.script_hashes_for_page("/index.html");
  EXPECT_EQ(std::vector<std::string>(for_index.begin(), for_index.end()), expected);
}

TEST_F(PageFiles, RequestsAreAnsweredByTheServingRules) {
  const std::string setup = fixture_file("setup.html");
  const std::string index = fixture_file("index.html");
  // The expected header is the base policy, then "; script-src 'self'", then each hash of that
  // page preceded by a space.
  std::string setup_policy(kPolicy);
  setup_policy += "; script-src 'self'";
  for (const std::string_view hash : assets_.script_hashes_for_page("/setup.html"))
    setup_policy.append(" ").append(hash);
  std::string index_policy(kPolicy);
  index_policy += "; script-src 'self'";
  for (const std::string_view hash : assets_.script_hashes_for_page("/index.html"))
    index_policy.append(" ").append(hash);

  struct Case {
    std::string path;
    std::string body;
    std::string type;
    std::string policy;
  };
  const std::string script = fixture_file("assets/setup-F1xtUre0.js");
  // setup.html is also served for "/setup" and "/setup/". A path in the wrong case, an unknown
  // path, "/" and the empty path all fall back to index.html with index's policy. Percent-encoded
  // letters, a doubled slash and "./" segments resolve to the same asset. Non-HTML files carry no
  // policy header, and the content type follows the extension.
  const std::vector<Case> cases = {
      {"/setup.html", setup, "text/html", setup_policy},
      {"/setup", setup, "text/html", setup_policy},
      {"/setup/", setup, "text/html", setup_policy},
      {"/Setup.html", index, "text/html", index_policy},
      {"/favicon.ico", index, "text/html", index_policy},
      {"/", index, "text/html", index_policy},
      {"", index, "text/html", index_policy},
      {"/assets/setup-F1xtUre0.js", script, "text/javascript", "(none)"},
      {"/assets/%73etup-F1xtUre0.js", script, "text/javascript", "(none)"},
      {"//assets/./setup-F1xtUre0.js", script, "text/javascript", "(none)"},
      {"/assets/styles-F1xtUre2.css", fixture_file("assets/styles-F1xtUre2.css"), "text/css",
       "(none)"},
      {"/logo.svg", fixture_file("logo.svg"), "image/svg+xml", "(none)"},
      {"/assets/fixture-latin-F1xtUre4.woff2", fixture_file("assets/fixture-latin-F1xtUre4.woff2"),
       "application/font-woff", "(none)"},
  };
  for (const Case& c : cases) {
    const PageResponse response = serve_page_file(assets_, kPolicy, c.path);
    // Every row answers 200, fallbacks included. None of these paths gives a not-found status.
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(text(response.body), c.body) << c.path;
    EXPECT_EQ(header(response, "Content-Type"), c.type) << c.path;
    EXPECT_EQ(header(response, "Content-Security-Policy"), c.policy) << c.path;
  }
}

// An existing script-src directive is extended in place rather than duplicated, and the trailing
// semicolon is dropped. 'self' is added only when the directive lacks it. An empty policy gets
// just "script-src 'self'".
TEST(PageServing, ScriptSourcesJoinAPolicyThatHasItsOwnScriptDirective) {
  const std::vector<std::string_view> hashes = {"'sha256-a'", "'sha256-b'"};
  EXPECT_EQ(policy_with_script_sources("default-src 'self'; script-src https://x.example;", hashes),
            "default-src 'self'; script-src https://x.example 'self' 'sha256-a' 'sha256-b'");
  EXPECT_EQ(policy_with_script_sources("script-src 'self'", hashes),
            "script-src 'self' 'sha256-a' 'sha256-b'");
  EXPECT_EQ(policy_with_script_sources("", {}), "script-src 'self'");
}

// decompress_brotli returns nullopt for a stream missing its last byte, for a complete stream
// followed by one extra byte, and for bytes that are not brotli at all. Trailing data after the
// end is not ignored.
TEST(PageServing, BrokenStreamsAreAbsent) {
  const AssetEntry& first = AssetProvider(setup::asset_table()).list_assets().front();
  std::vector<std::uint8_t> truncated(first.brotli.begin(), first.brotli.end() - 1);
  EXPECT_EQ(decompress_brotli(truncated), std::nullopt);
  std::vector<std::uint8_t> trailing(first.brotli.begin(), first.brotli.end());
  trailing.push_back(0);
  EXPECT_EQ(decompress_brotli(trailing), std::nullopt);
  const std::vector<std::uint8_t> garbage = {0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(decompress_brotli(garbage), std::nullopt);
}

}  // namespace
}  // namespace kg::shell
