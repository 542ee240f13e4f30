/*
 * Tests the install pieces that need no network: the download-address rule, the Windows release
 * taken from a manifest, the staged installer's file name built from the manifest version, the
 * program's default settings and the progress JSON. Each table test prints its input on failure,
 * so the failing case is named.
 */
#include "setup/src/install/release_manifest.h"

#include <gtest/gtest.h>

#include "setup/src/install/install_command.h"
#include "setup/src/install/progress.h"
#include "setup/src/install/staging.h"

namespace kg::setup {
namespace {

using nlohmann::json;

TEST(DownloadAddressRule, OnlyTheExactPrefixByteForByte) {
  // A plain prefix compare: a different case, a port, a subdomain, a leading space or a missing
  // trailing slash each make an address fail.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://kesselgrint.app/downloads/KesselGrint_1.4.2_installer.exe", true},
      {"https://kesselgrint.app/", true},
      {"https://kesselgrint.app", false},
      {"http://kesselgrint.app/downloads/setup.exe", false},
      {"https://KesselGrint.app/downloads/setup.exe", false},
      {"HTTPS://kesselgrint.app/downloads/setup.exe", false},
      {"https://www.kesselgrint.app/downloads/setup.exe", false},
      {"https://kesselgrint.app:443/downloads/setup.exe", false},
      {"https://kesselgrint.app.evil.example/setup.exe", false},
      {" https://kesselgrint.app/setup.exe", false},
      {"", false},
  };
  for (const auto& [url, accepted] : cases)
    EXPECT_EQ(is_download_address(url), accepted) << url;
}

TEST(WindowsRelease, BothMembersMustBeTexts) {
  // Extra platforms and top-level members are ignored; only the windows-x86_64 entry is read.
  const json good = json::parse(
      R"({"version":"1.4.2","platforms":{"windows-x86_64":{"url":"https://kesselgrint.app/a",
      "signature":"c2ln"},"linux-x86_64":{}},"notes":"x"})");
  const auto release = windows_release(good);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->url, "https://kesselgrint.app/a");
  EXPECT_EQ(release->signature, "c2ln");

  // Each input breaks one step of the chain: no object, no platforms, platforms not an object, the
  // entry not an object, a missing member, a url that is no text, a null signature.
  for (
      const char* manifest : {
          R"([1,2])",
          R"("text")",
          R"({})",
          R"({"platforms":[]})",
          R"({"platforms":{"windows-x86_64":"x"}})",
          R"({"platforms":{"windows-x86_64":{"url":"https://kesselgrint.app/a"}}})",
          R"({"platforms":{"windows-x86_64":{"url":5,"signature":"c2ln"}}})",
          R"({"platforms":{"windows-x86_64":{"url":"https://kesselgrint.app/a","signature":null}}})",
      }) {
    EXPECT_EQ(windows_release(json::parse(manifest)), std::nullopt) << manifest;
  }
}

TEST(InstallerFileName, FromTheManifestsVersion) {
  // The version keeps only letters, digits and dots, is cut to 24 kept characters, and each pair
  // of dots becomes one; a missing or non-text version gives "latest". Traced:
  // "1..2..3..4..5..6..7..8..9" keeps 24 characters up to the two dots after 8, which merge into
  // "1.2.3.4.5.6.7.8.".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"version":"1.4.2"})", "KesselGrint_1.4.2_installer.exe"},
      {R"({"version":"2.0.0-beta+7"})", "KesselGrint_2.0.0beta7_installer.exe"},
      {R"({})", "KesselGrint_latest_installer.exe"},
      {R"({"version":3})", "KesselGrint_latest_installer.exe"},
      {R"([])", "KesselGrint_latest_installer.exe"},
      {R"({"version":"---"})", "KesselGrint__installer.exe"},
      {R"({"version":"abcdefghijklmnopqrstuvwxyz0123"})",
       "KesselGrint_abcdefghijklmnopqrstuvwx_installer.exe"},
      {R"({"version":"1..2"})", "KesselGrint_1.2_installer.exe"},
      {R"({"version":"1...2"})", "KesselGrint_1..2_installer.exe"},
      {R"({"version":"1....2"})", "KesselGrint_1..2_installer.exe"},
      {R"({"version":"../../etc/x"})", "KesselGrint_..etcx_installer.exe"},
      {R"({"version":"1.0\u00e9\\/:*?2"})", "KesselGrint_1.02_installer.exe"},
      // The limit counts kept characters; the dots are merged afterwards.
      {R"({"version":"-a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v-w-x-y-z"})",
       "KesselGrint_abcdefghijklmnopqrstuvwx_installer.exe"},
      {R"({"version":"1..2..3..4..5..6..7..8..9"})", "KesselGrint_1.2.3.4.5.6.7.8._installer.exe"},
  };
  // The name is joined to the folder with a slash.
  for (const auto& [manifest, name] : cases)
    EXPECT_EQ(installer_file_name(json::parse(manifest), "/tmp/kg"), "/tmp/kg/" + name) << manifest;
}

TEST(InstallSettings, TheProgramsOwn) {
  // Pins every default, so a change to headers, deadline, redirects or elevation helper shows up
  // here; the User-Agent version comes from the project constants.
  const InstallSettings settings = default_install_settings();
  ASSERT_EQ(settings.http.default_headers.size(), 2u);
  EXPECT_EQ(settings.http.default_headers[0].name, "Accept");
  EXPECT_EQ(settings.http.default_headers[0].value, "*/*");
  EXPECT_EQ(settings.http.default_headers[1].name, "User-Agent");
  EXPECT_EQ(settings.http.default_headers[1].value, "KesselGrintSetup/1.0.0");
  EXPECT_EQ(settings.http.deadline, std::chrono::seconds(120));
  EXPECT_EQ(settings.http.max_redirects, 10);
  EXPECT_TRUE(settings.http.connect_to.empty());
  EXPECT_TRUE(settings.http.ca_file.empty());
  EXPECT_EQ(settings.run.elevation.helper, "/usr/bin/pkexec");
  EXPECT_EQ(settings.run.running_product, "kesselgrint.exe");
}

TEST(InstallProgress, CompactJsonInKeyOrder) {
  // Numbers go through std::to_string, so a large total prints in full as an integer.
  EXPECT_EQ(serialize_install_progress({"download", 16384, 268435456}),
            R"({"stage":"download","done":16384,"total":268435456})");
  EXPECT_EQ(serialize_install_progress({"done", 1, 1}), R"({"stage":"done","done":1,"total":1})");
}

}  // namespace
}  // namespace kg::setup
