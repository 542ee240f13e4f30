// The install command from its page call to its answer, against a release server on loopback
// with a test CA, a fake installer signed by the real minisign with the test key, and the
// user's folders in a temporary home.
#include "setup/src/install/install_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/os/file_lock.h"
#include "platform/os/memory_file.h"
#include "setup/src/install/download.h"
#include "setup/src/install/public_key.h"
#include "setup/src/install/release_manifest.h"
#include "setup/src/locations/location_info.h"
#include "tests/release_server/release_server.h"
#include "tests/support/fake_application.h"
#include "tests/support/install_home.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/signed_release.h"
#include "tests/support/staged_file_changes.h"
#include "tests/support/temp_dir.h"

// The test's own environment, home and settings included, is handed to the copy of sleep that
// posix_spawn starts in ARunningProductIsStoppedBeforeTheInstallerRuns.
extern char** environ;

namespace kg::setup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::kInstallerPath;
// The answer for any download whose signature does not check out: a signature of other bytes, a
// root page instead of the installer, or a legacy signature of another file.
constexpr std::string_view kDamaged = "the download is damaged or was not signed by KesselGrint";

// Builds a "download" progress payload as text, with the keys in this order and no spaces, because
// the tests compare payloads as strings; download_event(0, 0) gives
// {"stage":"download","done":0,"total":0}, which is kStart.
std::string download_event(std::uint64_t done, std::uint64_t total) {
  return R"({"stage":"download","done":)" + std::to_string(done) + R"(,"total":)" +
         std::to_string(total) + "}";
}
// The first event of every install that gets past the install lock; a manifest failure ends with
// this event alone.
const std::string kStart = download_event(0, 0);
// The three closing stages, each sent once, compared as text like kStart.
const std::string kVerify = R"({"stage":"verify","done":0,"total":0})";
const std::string kInstall = R"({"stage":"install","done":0,"total":0})";
const std::string kDone = R"({"stage":"done","done":1,"total":1})";

// A fresh memory file for download_installer to fill, as the install command would give it; a
// failed create is recorded as a test failure.
os::MemoryFile empty_file() {
  Result<os::MemoryFile> file = os::MemoryFile::create("install test");
  EXPECT_TRUE(file) << file.error();
  return std::move(*file);
}

// A download as the install holds it: the bytes in a sealed memory file.
os::SealedMemoryFile downloaded(const std::string& bytes) {
  // The bytes are appended before sealing, and sealing takes the file by move, so the unsealed
  // file cannot be appended to afterwards; the sealed file goes to stage_installer.
  os::MemoryFile file = empty_file();
  EXPECT_TRUE(file.append({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
  Result<os::SealedMemoryFile> sealed = std::move(file).seal();
  EXPECT_TRUE(sealed) << sealed.error();
  return std::move(*sealed);
}

// What one install call gave back: the page's answer and the progress events sent during that call
// only.
struct Outcome {
  bool ok = false;
  std::string answer;               // "null", or the error text
  std::vector<std::string> events;  // the payloads of "progress", in order
};

// Each test gets its own temporary home, site and work folders, a release server serving the site
// on loopback, and a fake application that records the events sent to the page.
class InstallCommand : public ::testing::Test {
 protected:
  // Every signature in these tests is made with the test key, so a build with another key would
  // fail each verification; the case stops here with the way to configure it instead.
  void SetUp() override {
    ASSERT_EQ(minisign_public_key_text(),
              testing::base64_encode(testing::read_file(testing::test_public_key_file())))
        << "the tests need the test key built in: configure with -DKG_MINISIGN_PUBLIC_KEY="
           "$(base64 -w0 tests/keys/test-minisign.pub)";
    // Puts the install's user folders, temporary folder and Desktop below home_, which is why
    // temp_folder, shortcut and the argument log are looked for there.
    testing::use_install_home(env_, home_);
    signature_ = testing::publish_signed_installer(site_, KG_FAKE_INSTALLER);
    // The size of the published installer: the expected total of each download event with an
    // announced length, and the done of the last download event.
    installer_size_ = fs::file_size(site_.path() / kInstallerPath);
    site_.write("index.html", "<!doctype html><title>KesselGrint</title>");
    write_manifest(manifest());
  }

  // Only the URL can be changed; the signature is always the one of the published installer, so a
  // URL leading to any other bytes fails verification while redirects that end at the installer
  // still install.
  json manifest(const std::string& url = "https://kesselgrint.app/" + std::string(kInstallerPath)) {
    return testing::release_manifest(url, signature_);
  }
  void write_manifest(const json& manifest) { write_manifest_text(manifest.dump()); }
  // Writes the manifest as raw text, so the cases can serve bodies that are not JSON at all.
  void write_manifest_text(const std::string& text) { site_.write("desktop/latest.json", text); }

  // Writes a shell script under home_/bin with "#!/bin/sh" prepended and only the owner's rights,
  // and returns its path; the tests use these as elevation helpers.
  std::string script(const std::string& name, const std::string& body) {
    std::string path = home_.write("bin/" + name, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // Routes every connection to the loopback server, trusts the server's test CA, and names the
  // running product after this process so only a program started by the test can be stopped.
  InstallSettings settings() {
    InstallSettings settings = default_install_settings();
    settings.http.connect_to = {server_.route_everything_here()};
    settings.http.ca_file = server_.ca_file();
    // The real pkexec answers in elevated_install_test.cpp; here no case may reach it.
    settings.run.elevation.helper = script("refuse-elevation", "exit 126\n");
    settings.run.running_product = running_product_;
    return settings;
  }

  // The install with the fixture's settings; the three-argument form lets a case change them
  // first.
  Outcome install(const std::string& path, bool desktop) {
    return install(path, desktop, settings());
  }
  // Counts the events already recorded so the outcome holds only this call's events; earlier calls
  // in the same test left theirs behind.
  Outcome install(const std::string& path, bool desktop, InstallSettings settings) {
    const std::size_t events_before = app_.events().size();
    testing::CallProbe probe;
    app_.runtime().spawn(
        install_task(probe.make(app_, "install", json{{"path", path}, {"desktop", desktop}}),
                     std::move(settings)));
    // Blocks until the install task answers the probe's "install" call; no answer leaves ok false
    // and answer empty.
    const std::optional<shell::Answer> answer = probe.wait();
    EXPECT_TRUE(answer) << "install did not answer";
    Outcome outcome;
    if (answer) {
      outcome.ok = answer->ok;
      // A success keeps the raw JSON text, "null"; a failure carries a JSON string, parsed here so
      // the error text compares plainly.
      outcome.answer = answer->ok ? answer->json : json::parse(answer->json).get<std::string>();
    }
    // Every event the install sends after its call must be "progress"; any other name fails the
    // case.
    const std::vector<testing::Event> events = app_.events();
    for (std::size_t i = events_before; i < events.size(); ++i) {
      EXPECT_EQ(events[i].name, "progress");
      outcome.events.push_back(events[i].payload);
    }
    return outcome;
  }

  // The install's temporary folder below the test home, named with the effective user id: for uid
  // 1000 it is tmp/kesselgrint-1000.
  fs::path temp_folder() const {
    return home_.path() / "tmp" / ("kesselgrint-" + std::to_string(::geteuid()));
  }
  // The path the install stages the installer at, and so the argv[0] the fake installer logs.
  fs::path staged_file() const { return temp_folder() / "KesselGrint_1.4.2_installer.exe"; }
  // What the install left in its temporary folder, apart from its lock file.
  std::vector<std::string> temp_leftovers() const {
    // A folder that does not exist yields an empty list, since the error is ignored.
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(temp_folder(), ignored)) {
      // The lock file may stay in the folder after an install, so it does not count as a leftover.
      if (entry.path().filename() != "KesselGrint_install.lock")
        names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // Reads the installer-arguments file in the test home one line per argument; the list is empty
  // when the file was never written, which is how the tests see that no installer ran.
  std::vector<std::string> installer_arguments() const {
    std::vector<std::string> lines;
    std::ifstream in(home_.path() / "installer-arguments");
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  fs::path shortcut() const { return home_.path() / "Desktop" / "KesselGrint.lnk"; }

  // "kgp-" and this process's id, e.g. "kgp-4242" for process 4242, so stopping the running
  // product cannot hit a program of another test process.
  std::string running_product_ = "kgp-" + std::to_string(::getpid());
  // Members are built in declaration order, so home_, site_ and work_ exist before server_ takes
  // their paths; moving server_ above them would hand it folders not yet made.
  testing::TempDir home_;
  testing::TempDir site_;
  testing::TempDir work_;
  testing::ScopedEnv env_;
  std::uintmax_t installer_size_ = 0;
  std::string signature_;
  testing::ReleaseServer server_{site_.path(), work_.path()};
  testing::FakeApplication app_;
};

// A whole install into a folder with a space in its path, with the shortcut kept.
TEST_F(InstallCommand, ASuccessfulInstallReportsEachStageAndAnswersNull) {
  const std::string folder = (home_.path() / "Kessel Games" / "KesselGrint").string();
  const Outcome outcome = install(folder, true);
  ASSERT_TRUE(outcome.ok) << outcome.answer;
  EXPECT_EQ(outcome.answer, "null");

  // One "download" 0 of 0, one per block growing to the announced length, then one of each.
  ASSERT_GE(outcome.events.size(), 6u);
  // The events are kStart, one per received block, then verify, install and done, so the blocks
  // are the size less 4: with 8 events, indices 1 to 4 are blocks.
  EXPECT_EQ(outcome.events.front(), kStart);
  const std::size_t blocks = outcome.events.size() - 4;
  std::uint64_t received = 0;
  // Each block event must have a done larger than the one before and the announced total, and the
  // last reached done must equal the file size.
  for (std::size_t i = 1; i <= blocks; ++i) {
    const json event = json::parse(outcome.events[i]);
    EXPECT_EQ(event["stage"], "download");
    EXPECT_GT(event["done"].get<std::uint64_t>(), received);
    received = event["done"];
    EXPECT_EQ(event["total"], installer_size_);
  }
  EXPECT_EQ(received, installer_size_);
  EXPECT_EQ(std::vector<std::string>(outcome.events.end() - 3, outcome.events.end()),
            (std::vector<std::string>{kVerify, kInstall, kDone}));

  // The staged file ran with the silent switch and the folder unquoted, and is gone.
  EXPECT_EQ(installer_arguments(),
            (std::vector<std::string>{staged_file().string(), "/S", "/D=" + folder}));
  // The product file is written by the fake installer's install, so its presence shows the
  // installer ran with a folder it could use.
  EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "kesselgrint.exe"));
  EXPECT_TRUE(temp_leftovers().empty());
  EXPECT_TRUE(fs::exists(shortcut()));
  // Exactly two requests: the manifest, then the installer; the same peer for both means the
  // client reused one connection.
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["path"], "/desktop/latest.json");
  EXPECT_EQ(requests[0]["peer"], requests[1]["peer"]) << "one connection for both requests";
}

// Every manifest failure answers before any download starts, so the only event is kStart and the
// installer is never run.
TEST_F(InstallCommand, ManifestFailures) {
  struct Case {
    std::string what;
    std::function<void(InstallSettings&)> arrange;
    std::string answer;
  };
  // Three answers cover the cases: no server or an error status reads as unreachable, a body that
  // is not a bounded JSON document as undecodable, and a JSON document without a usable Windows
  // entry as no release.
  const std::string unreachable = "couldn't reach kesselgrint.app - check your internet connection";
  const std::string undecodable =
      "error decoding response body for url (https://kesselgrint.app/desktop/latest.json)";
  const std::string no_release = "no Windows release is available right now";
  json no_signature = manifest();
  no_signature["platforms"]["windows-x86_64"].erase("signature");
  json numeric_url = manifest();
  numeric_url["platforms"]["windows-x86_64"]["url"] = 42;
  // Good manifests but for their length: a manifest is a few hundred bytes.
  json padded = manifest();
  // Notes of kMaxManifestSize characters alone push the manifest past the bound, whether served
  // with a length here or chunked below.
  padded["notes"] = std::string(kMaxManifestSize, 'x');
  // The same padded manifest under another name, which the chunked case redirects to.
  site_.write("desktop/endless.json", padded.dump());
  const std::vector<Case> cases = {
      {"no server", [](InstallSettings& s) { s.http.connect_to = {"::127.0.0.1:1"}; }, unreachable},
      {"404", [&](InstallSettings&) { fs::remove(site_.path() / "desktop/latest.json"); },
       unreachable},
      {"503", [&](InstallSettings&) { site_.write("desktop/latest.json.status", "503"); },
       unreachable},
      {"HTML", [&](InstallSettings&) { write_manifest_text("<!doctype html><p>Maintenance"); },
       undecodable},
      {"empty", [&](InstallSettings&) { write_manifest_text(""); }, undecodable},
      {"byte-order mark",
       [&](InstallSettings&) { write_manifest_text("\xEF\xBB\xBF" + manifest().dump()); },
       undecodable},
      {"NUL and a page after the manifest",
       [&](InstallSettings&) { write_manifest_text(manifest().dump() + '\0' + "<html>"); },
       undecodable},
      {"past the bound", [&](InstallSettings&) { write_manifest(padded); }, undecodable},
      {"chunked past the bound",
       [&](InstallSettings&) {
         // The server redirects the manifest request to a chunked copy of the padded manifest, so
         // the bound must hold without an announced length; the error names the URL after the
         // redirect.
         site_.write("desktop/latest.json.redirect",
                     "https://kesselgrint.app/chunked/desktop/endless.json");
       },
       "error decoding response body for url "
       "(https://kesselgrint.app/chunked/desktop/endless.json)"},
      {"array", [&](InstallSettings&) { write_manifest_text(R"([{"platforms":{}}])"); },
       no_release},
      {"no signature", [&](InstallSettings&) { write_manifest(no_signature); }, no_release},
      {"numeric url", [&](InstallSettings&) { write_manifest(numeric_url); }, no_release},
  };
  // Each round first undoes earlier arrangements: the status and redirect files go and the good
  // manifest is written again, which also restores it after the "404" case removed it.
  for (const Case& c : cases) {
    fs::remove(site_.path() / "desktop/latest.json.status");
    fs::remove(site_.path() / "desktop/latest.json.redirect");
    write_manifest(manifest());
    // Fresh settings each round, so a case that changes connect_to does not carry over.
    InstallSettings s = settings();
    c.arrange(s);
    // The folder is never reached; the desktop flag is false so no shortcut work is involved.
    const Outcome outcome = install(home_.str(), false, s);
    EXPECT_FALSE(outcome.ok) << c.what;
    EXPECT_EQ(outcome.answer, c.answer) << c.what;
    EXPECT_EQ(outcome.events, std::vector<std::string>{kStart}) << c.what;
  }
  // No case got as far as starting the fake installer.
  EXPECT_TRUE(installer_arguments().empty());
}

TEST_F(InstallCommand, TheDownloadAddressRule) {
  write_manifest(manifest("https://www.kesselgrint.app/" + std::string(kInstallerPath)));
  const Outcome refused = install(home_.str(), false);
  EXPECT_EQ(refused.answer, "unexpected download address");
  EXPECT_EQ(refused.events, std::vector<std::string>{kStart});

  // Exactly the prefix passes the rule; what the host serves there fails the signature.
  write_manifest(manifest("https://kesselgrint.app/"));
  // The bare prefix passes the rule and downloads index.html, which fails at verify; the last
  // request shows the server was asked for "/".
  const Outcome root = install(home_.str(), false);
  EXPECT_EQ(root.answer, kDamaged);
  EXPECT_EQ(root.events.back(), kVerify);
  EXPECT_EQ(server_.requests().back()["path"], "/");
}

// Each URL is served in a way that makes the download fail; the answer is the client's error text,
// no case reaches verify, and nothing stays staged.
TEST_F(InstallCommand, DownloadFailures) {
  const std::string installer = "https://kesselgrint.app/" + std::string(kInstallerPath);
  // A ".status" file next to a path makes the server answer that path with the status it holds.
  site_.write("downloads/withdrawn.exe.status", "503");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://kesselgrint.app/downloads/missing.exe",
       "HTTP status client error (404 Not Found) for url "
       "(https://kesselgrint.app/downloads/missing.exe)"},
      {"https://kesselgrint.app/downloads/withdrawn.exe",
       "HTTP status server error (503 Service Unavailable) for url "
       "(https://kesselgrint.app/downloads/withdrawn.exe)"},
      {"https://kesselgrint.app/redirect/11/" + std::string(kInstallerPath),
       "error following redirect for url (" + installer + ")"},
      // Redirects lead to https only.
      {"https://kesselgrint.app/location?to=http%3A%2F%2Fkesselgrint.app%2F" +
           std::string(kInstallerPath),
       "error following redirect for url (http://kesselgrint.app/" + std::string(kInstallerPath) +
           ")"},
      // Bytes of the server's that are not UTF-8 reach the page repaired.
      {"https://kesselgrint.app/raw-status/499/%FF%FE",
       "HTTP status client error (499 \uFFFD\uFFFD) for url "
       "(https://kesselgrint.app/raw-status/499/%FF%FE)"},
      {"https://kesselgrint.app/raw-location?to=http%3A%2F%2Fexa%FFmple.invalid%2Fx",
       "error following redirect for url (http://exa\uFFFDmple.invalid/x)"},
      {"https://kesselgrint.app/truncated/" + std::string(kInstallerPath),
       "error decoding response body"},
      {"https://kesselgrint.app/slow/" + std::string(kInstallerPath),
       "error decoding response body"},
  };
  for (const auto& [url, answer] : cases) {
    write_manifest(manifest(url));
    InstallSettings s = settings();
    // A one-second deadline makes the "slow" case fail quickly instead of waiting on the server.
    s.http.deadline = std::chrono::seconds(1);
    const Outcome outcome = install(home_.str(), false, s);
    EXPECT_EQ(outcome.answer, answer) << url;
    EXPECT_EQ(outcome.events.front(), kStart) << url;
    // The failure comes during the download, so the last event is never verify.
    EXPECT_NE(outcome.events.back(), kVerify) << url;
    EXPECT_TRUE(temp_leftovers().empty()) << url;
  }
}

// Calls download_installer directly, with a client built from the fixture's HTTP settings and the
// fake application receiving progress events.
TEST_F(InstallCommand, TheDownloadHasASizeBound) {
  auto client = http::Client::build(settings().http);
  ASSERT_TRUE(client);
  const std::string installer = std::string(kInstallerPath);
  // An announced length past the bound is refused before any data is taken.
  auto announced = download_installer(
      *client, app_, "https://kesselgrint.app/announce/2000000000/" + installer, empty_file());
  // An announced length of 2000000000 bytes is refused from the headers alone, so no progress
  // event was sent.
  EXPECT_EQ(announced.error(), "the download is too large");
  EXPECT_TRUE(app_.events().empty());

  // Without an announced length the data is refused as soon as it passes the bound.
  const std::uint64_t bound = installer_size_ / 2;
  auto chunked = download_installer(*client, app_, "https://kesselgrint.app/chunked/" + installer,
                                    empty_file(), bound);
  EXPECT_EQ(chunked.error(), "the download is too large");
  const std::vector<testing::Event> events = app_.events();
  ASSERT_FALSE(events.empty());
  EXPECT_LE(json::parse(events.back().payload)["done"].get<std::uint64_t>(), bound);

  // A bound equal to the installer's size passes, so the bound is inclusive and the whole file is
  // kept.
  auto within = download_installer(*client, app_, "https://kesselgrint.app/" + installer,
                                   empty_file(), installer_size_);
  ASSERT_TRUE(within) << within.error();
  EXPECT_EQ(within->view()->size(), installer_size_);
}

// Ten redirects are followed, while DownloadFailures shows eleven failing; a redirect to another
// host also installs, because the address rule applies to the manifest's URL and the signature
// decides the bytes.
TEST_F(InstallCommand, RedirectsUpToTenAndOtherHostsStillInstall) {
  for (const std::string& path :
       {"redirect/10/" + std::string(kInstallerPath),
        "redirect-to/mirror.example.net/" + std::string(kInstallerPath)}) {
    write_manifest(manifest("https://kesselgrint.app/" + path));
    const std::string folder = (home_.path() / "KesselGrint").string();
    const Outcome outcome = install(folder, true);
    EXPECT_TRUE(outcome.ok) << path << ": " << outcome.answer;
    EXPECT_EQ(outcome.events.back(), kDone);
  }
}

// Without an announced length each download event has total 0; events 1 up to the fourth from last
// are the download blocks.
TEST_F(InstallCommand, AChunkedBodyHasNoTotal) {
  write_manifest(manifest("https://kesselgrint.app/chunked/" + std::string(kInstallerPath)));
  const Outcome outcome = install((home_.path() / "KesselGrint").string(), true);
  ASSERT_TRUE(outcome.ok) << outcome.answer;
  ASSERT_GE(outcome.events.size(), 6u);
  for (std::size_t i = 1; i + 3 < outcome.events.size(); ++i) {
    const json event = json::parse(outcome.events[i]);
    EXPECT_EQ(event["total"], 0);
  }
  // The last download event, fourth from the end, has done equal to the whole installer.
  EXPECT_EQ(json::parse(outcome.events[outcome.events.size() - 4])["done"], installer_size_);
}

// The manifest carries a valid signature of other bytes, so verify fails, nothing stays staged and
// the install folder is never made.
TEST_F(InstallCommand, ABadSignatureLeavesNothingOnDisk) {
  const std::string other = site_.write("other.bin", "not the installer");
  json signed_otherwise = manifest();
  signed_otherwise["platforms"]["windows-x86_64"]["signature"] =
      testing::base64_encode(testing::minisign_sign(other));
  write_manifest(signed_otherwise);
  const Outcome outcome = install((home_.path() / "KesselGrint").string(), false);
  EXPECT_EQ(outcome.answer, kDamaged);
  EXPECT_EQ(outcome.events.back(), kVerify);
  EXPECT_TRUE(temp_leftovers().empty());
  EXPECT_FALSE(fs::exists(home_.path() / "KesselGrint"));
}

// Whatever the signature holds, it is looked at only after the whole installer was downloaded: the
// event just before verify always reports done and total both equal to the size.
TEST_F(InstallCommand, EverySignatureIsAnsweredAfterTheWholeDownload) {
  const std::string installer = (site_.path() / kInstallerPath).string();
  testing::SignOptions legacy;
  legacy.legacy = true;
  const std::string legacy_signature = testing::minisign_sign(installer, legacy);
  const std::string other = site_.write("other.bin", "not the installer");
  struct Case {
    std::string what;
    std::string signature;  // as the manifest carries it
    std::string answer;
  };
  // A legacy-format signature of the installer installs; a legacy signature of other bytes is
  // damaged; text that is not Base64 or Base64 that is not minisign data answers with the
  // decoder's own error.
  const std::vector<Case> cases = {
      {"legacy", testing::base64_encode(legacy_signature), "null"},
      {"legacy, of another file", testing::base64_encode(testing::minisign_sign(other, legacy)),
       std::string(kDamaged)},
      {"not Base64", legacy_signature, "Invalid symbol 32, offset 9."},
      {"not a signature", testing::base64_encode("untrusted comment: x\n"),
       "Invalid encoding in minisign data"},
  };
  for (const Case& c : cases) {
    json release = manifest();
    release["platforms"]["windows-x86_64"]["signature"] = c.signature;
    write_manifest(release);
    const Outcome outcome = install((home_.path() / "KesselGrint").string(), false);
    EXPECT_EQ(outcome.answer, c.answer) << c.what;
    ASSERT_GE(outcome.events.size(), 3u) << c.what;
    const auto verify = std::find(outcome.events.begin(), outcome.events.end(), kVerify);
    ASSERT_NE(verify, outcome.events.end()) << c.what;
    EXPECT_EQ(*(verify - 1), download_event(installer_size_, installer_size_)) << c.what;
    // Success ends with done; each failure ends at verify.
    EXPECT_EQ(outcome.events.back(), c.answer == "null" ? kDone : kVerify) << c.what;
  }
}

// The fake installer is steered by the environment each round, and the shortcut is written anew
// each round, since a successful install with the desktop declined would remove it.
TEST_F(InstallCommand, RunFailuresKeepTheShortcutAndRemoveTheStagedFile) {
  struct Case {
    std::string what;
    std::string exit_code;
    std::optional<std::string> product;
    std::string folder;
    std::string answer;
  };
  const auto folder = [&](const char* name) { return (home_.path() / name).string(); };
  // Code 200 reads back as 200 in the answer, and an installer that exits 0 without leaving the
  // product is taken as a failure too.
  const std::vector<Case> cases = {
      {"code 2", "2", std::nullopt, folder("a"), "the installer stopped with code 2"},
      {"top bit of the code", "200", std::nullopt, folder("b"),
       "the installer stopped with code 200"},
      {"no product", "0", "none", folder("c"),
       "KesselGrint wasn't installed - try another location"},
  };
  for (const Case& c : cases) {
    env_.set("KG_FAKE_INSTALLER_EXIT", c.exit_code).set("KG_FAKE_INSTALLER_PRODUCT", c.product);
    home_.write("Desktop/KesselGrint.lnk", "shortcut");
    const Outcome outcome = install(c.folder, false);
    EXPECT_EQ(outcome.answer, c.answer) << c.what;
    // Each failure happens after the installer started, so install is the last stage reported.
    EXPECT_EQ(outcome.events.back(), kInstall) << c.what;
    EXPECT_TRUE(fs::exists(shortcut())) << c.what;
    EXPECT_TRUE(temp_leftovers().empty()) << c.what;
  }
}

// The granting helper execs the installer, so an exit of 126 or 127 comes from the installer
// itself and must be answered as its code, not as refused rights.
TEST_F(InstallCommand, AnElevatedInstallersOwnCodes126And127AreNotARefusal) {
  const std::string folder = (home_.path() / "KesselGrint").string();
  const std::string bytes = testing::read_file(KG_FAKE_INSTALLER);
  // The temporary folder is made here because stage_installer is called directly, without the
  // install command that would make it.
  fs::create_directories(temp_folder());
  RunSettings run = settings().run;
  run.elevation.helper = script("grant-elevation", "exec \"$@\"\n");
  for (const char* code : {"126", "127"}) {
    env_.set("KG_FAKE_INSTALLER_EXIT", code);
    // A new staged installer each round, since the run takes the staged one by move.
    auto staged = stage_installer(downloaded(bytes), staged_file().string());
    ASSERT_TRUE(staged) << staged.error();
    const Result<std::uint32_t> outcome =
        run_installer_blocking({std::move(*staged), folder, /*elevate=*/true}, run);
    const Status checked = check_installer_outcome(outcome, folder);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), std::string("the installer stopped with code ") + code);
  }
}

// The helper touches a marker before it execs, so the marker shows whether an elevated start was
// even asked for.
TEST_F(InstallCommand, AFolderWithANulStartsNoInstaller) {
  // Only a crafted page call sends one; the installer would get the folder cut at the NUL.
  const std::string nul_and_more("\0/x", 3);
  const fs::path asked = home_.path() / "elevation-asked";
  InstallSettings granting = settings();
  granting.run.elevation.helper =
      script("grant-elevation", "touch '" + asked.string() + "'\nexec \"$@\"\n");
  // /proc, the nearest existing folder of the second, cannot be written: it runs elevated.
  const std::vector<std::pair<std::string, bool>> folders = {
      {(home_.path() / "KesselGrint").string() + nul_and_more, false},
      {"/proc/KesselGrint" + nul_and_more, true},
  };
  for (const auto& [folder, elevated] : folders) {
    // Checks that the write test sends the first folder to the plain start and the second to the
    // elevated one, so both starts are covered.
    ASSERT_EQ(write_test(folder), !elevated);
    const Outcome outcome = install(folder, true, granting);
    // Both starts answer EINVAL's text before anything runs: no helper call, no installer log, no
    // product folder and nothing left staged.
    EXPECT_EQ(outcome.answer, "Invalid argument (os error 22)") << elevated;
    EXPECT_EQ(outcome.events.back(), kInstall) << elevated;
    EXPECT_FALSE(fs::exists(asked)) << elevated;
    EXPECT_FALSE(fs::exists(home_.path() / "installer-arguments")) << elevated;
    EXPECT_FALSE(fs::exists(home_.path() / "KesselGrint")) << elevated;
    EXPECT_TRUE(temp_leftovers().empty()) << elevated;
  }
}

// Where memory files cannot run, the installer runs from a copy in the temporary folder. Where
// that folder cannot hold a copy to run, the plain start answers why, and the elevated start, as
// for any failure of its own, the refusal of the rights, without asking; nothing runs. A noexec
// file system forbids running programs; on a FUSE file system, which a process of the user can
// mount over a folder of its own, the server could answer the copy's compare with the verified
// bytes and the start with another program. without_executable_memory_files.sh makes both
// folders: a noexec tmpfs and a bindfs mount.
TEST_F(InstallCommand, ATemporaryFolderThatCannotHoldTheCopyRefusesThePlainAndTheElevatedStart) {
  // Each variable names a temporary folder the wrapper script made, with the answer the plain
  // start gives there.
  const std::vector<std::pair<const char*, std::string>> temporary_folders = {
      {"KG_NOEXEC_TMPDIR", "Permission denied (os error 13)"},
      {"KG_FUSE_TMPDIR",
       "the temporary folder is not on a file system that programs can safely run from"},
  };
  const fs::path asked = home_.path() / "elevation-asked";
  InstallSettings granting = settings();
  granting.run.elevation.helper =
      script("grant-elevation", "touch '" + asked.string() + "'\nexec \"$@\"\n");
  const std::string folder = (home_.path() / "KesselGrint").string();
  // Set once any variable is given; with none the case is skipped at its end.
  bool any = false;
  for (const auto& [variable, refusal] : temporary_folders) {
    const char* temporary_folder = std::getenv(variable);
    if (temporary_folder == nullptr)
      continue;
    any = true;
    // The install's temporary folder follows TMPDIR, so each round stages into the given folder.
    env_.set("TMPDIR", temporary_folder);
    // No existing folder for the write test: the second runs elevated.
    const std::vector<std::pair<std::string, std::string>> rounds = {
        {folder, refusal},
        {"", "administrator permission was not granted"},
    };
    // Neither start asks the helper or runs the installer, and the product never appears in the
    // folder.
    for (const auto& [target, answer] : rounds) {
      const Outcome outcome = install(target, true, granting);
      EXPECT_EQ(outcome.answer, answer) << variable;
      EXPECT_EQ(outcome.events.back(), kInstall) << variable << ": " << answer;
      EXPECT_FALSE(fs::exists(home_.path() / "installer-arguments")) << variable << ": " << answer;
      EXPECT_FALSE(fs::exists(asked)) << variable << ": " << answer;
    }
    EXPECT_FALSE(fs::exists(fs::path(folder) / "kesselgrint.exe")) << variable;
  }
  if (!any)
    GTEST_SKIP() << "runs only where memory files cannot run and such temporary folders are given";
}

// Nothing of the download stays open in the installer, and so in nothing it leaves running: not
// the memory file, not its copy in the temporary folder, not the staged file.
TEST_F(InstallCommand, TheInstallerHoldsNoDescriptorOfTheDownload) {
  // The fake installer writes the targets of its open descriptors here; no target may be a memory
  // file ("/memfd:") or a file in the temporary folder.
  const fs::path record = home_.path() / "installer-files";
  env_.set("KG_FAKE_INSTALLER_FILES", record.string());
  const Outcome outcome = install((home_.path() / "KesselGrint").string(), true);
  ASSERT_TRUE(outcome.ok) << outcome.answer;
  std::vector<std::string> targets;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);)
    targets.push_back(line);
  // An empty record would mean the installer never ran or never wrote it, which would make the
  // checks below pass with nothing checked.
  ASSERT_FALSE(targets.empty());
  for (const std::string& target : targets) {
    EXPECT_FALSE(target.starts_with("/memfd:")) << target;
    EXPECT_FALSE(target.starts_with(temp_folder().string() + "/")) << target;
  }
}

// With the desktop declined, a successful install removes the shortcut but leaves the Desktop
// folder.
TEST_F(InstallCommand, TheDeclinedShortcutGoesAfterASuccess) {
  const Outcome outcome = install((home_.path() / "KesselGrint").string(), false);
  ASSERT_TRUE(outcome.ok) << outcome.answer;
  EXPECT_TRUE(fs::exists(home_.path() / "Desktop"));
  EXPECT_FALSE(fs::exists(shortcut()));

  // No shortcut to remove changes nothing.
  env_.set("HOME", (home_.path() / "no-such-home").string());
  EXPECT_TRUE(install((home_.path() / "KesselGrint").string(), false).ok);
}

TEST_F(InstallCommand, ARunningProductIsStoppedBeforeTheInstallerRuns) {
  // A copy of sleep under the running product's name, started for 60 seconds, stands for a running
  // product.
  const fs::path product = home_.path() / running_product_;
  fs::copy_file("/bin/sleep", product);
  std::string program = product.string();
  std::string seconds = "60";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

  EXPECT_TRUE(install((home_.path() / "KesselGrint").string(), true).ok);
  int status = 0;
  // The install succeeded only after stopping it: the child was killed with SIGKILL rather than
  // ending its sleep.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(InstallCommand, ASecondInstallIsRefusedWhileOneRunsWhateverItsTemporaryFolder) {
  // The lock is held in home/run/kesselgrint while TMPDIR is moved elsewhere, so the install's
  // lock does not follow the temporary folder.
  const fs::path lock_folder = home_.path() / "run" / "kesselgrint";
  fs::create_directories(lock_folder);
  auto first = os::FileLock::try_acquire((lock_folder / "KesselGrint_install.lock").string());
  ASSERT_TRUE(first && *first);
  env_.set("TMPDIR", home_.mkdir("other-tmp"));
  const Outcome second = install((home_.path() / "KesselGrint").string(), false);
  // The refusal comes before any progress event and before any request to the server.
  EXPECT_EQ(second.answer, "another install is already running");
  EXPECT_TRUE(second.events.empty());
  EXPECT_TRUE(server_.requests().empty());
}

// The elevated run of the same is in elevated_install_test.cpp, with the real pkexec.
TEST_F(InstallCommand, TheVerifiedInstallerRunsWhateverBecomesOfTheStagedFile) {
  // Each round stages the verified installer, lets another program of the user change the staged
  // file, and runs it without elevation.
  const std::string bytes = testing::read_file(KG_FAKE_INSTALLER);
  const fs::path marker = home_.path() / "other-program-ran";
  const std::string other = "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 9\n";
  const std::string folder = (home_.path() / "KesselGrint").string();
  const RunSettings run = settings().run;
  fs::create_directories(temp_folder());
  // Another program of the same user changes the staged file after it was read back.
  for (const testing::StagedFileChange& change : testing::staged_file_changes()) {
    // The product folder and the argument log are cleared each round so each round's checks see
    // only that round's run.
    fs::remove_all(folder);
    fs::remove(home_.path() / "installer-arguments");
    auto staged = stage_installer(downloaded(bytes), staged_file().string());
    ASSERT_TRUE(staged) << staged.error();
    ASSERT_TRUE(change.make(staged_file(), other)) << change.what;
    const Result<std::uint32_t> code =
        run_installer_blocking({std::move(*staged), folder, /*elevate=*/false}, run);
    ASSERT_TRUE(code) << change.what << ": " << code.error();
    EXPECT_EQ(*code, 0u) << change.what;
    // The other program never ran, the real installer installed, and it was started with the
    // staged path as argv[0].
    EXPECT_FALSE(fs::exists(marker)) << change.what;
    EXPECT_TRUE(fs::exists(fs::path(folder) / "kesselgrint.exe")) << change.what;
    EXPECT_EQ(installer_arguments(),
              (std::vector<std::string>{staged_file().string(), "/S", "/D=" + folder}))
        << change.what;
  }
}

}  // namespace
}  // namespace kg::setup
