// Measures one full install of a large signed installer from the loopback release server
// (download, verification, staging, the run of the fake installer) against the same work done
// by the usual tools: `curl -o`, `minisign -V` and `cp` of the same file. Prints the times of
// each, their ratio and the install's peak memory against 2 x the installer + 64 MiB.
//
// Usage: install_bench [size in MiB, default 256] [rounds, default 3]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "setup/src/install/install_command.h"
#include "tests/release_server/release_server.h"
#include "tests/support/fake_application.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fake installer followed by random bytes up to `size`: still a program that runs.
void make_installer(const fs::path& path, std::uint64_t size) {
  fs::copy_file(KG_FAKE_INSTALLER, path);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block(1 << 17);
  for (std::uint64_t written = fs::file_size(path); written < size;) {
    for (auto& word : block)
      word = random();
    const std::uint64_t n = std::min<std::uint64_t>(block.size() * 8, size - written);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    written += n;
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 256;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
  const std::uint64_t size = mib << 20;

  kg::testing::TempDir home, site, work;
  kg::testing::ScopedEnv env;
  env.set("HOME", home.str())
      .set("XDG_CONFIG_HOME", home.mkdir("config"))
      .set("TMPDIR", home.mkdir("tmp"))
      .set("XDG_RUNTIME_DIR", home.mkdir("run"))
      .set("no_proxy", "*")
      .set("KG_FAKE_INSTALLER_LOG", std::nullopt)
      .set("KG_FAKE_INSTALLER_EXIT", std::nullopt)
      .set("KG_FAKE_INSTALLER_PRODUCT", std::nullopt);
  fs::create_directories(site.path() / "downloads");
  const fs::path installer = site.path() / "downloads" / "KesselGrint_9.9.9_installer.exe";
  make_installer(installer, size);
  const std::string signature_text = kg::testing::minisign_sign(installer.string());
  const nlohmann::json manifest = {
      {"version", "9.9.9"},
      {"platforms",
       {{"windows-x86_64",
         {{"url", "https://kesselgrint.app/downloads/KesselGrint_9.9.9_installer.exe"},
          {"signature", kg::testing::base64_encode(signature_text)}}}}}};
  site.write("desktop/latest.json", manifest.dump());
  kg::testing::ReleaseServer server(site.path(), work.path());

  kg::setup::InstallSettings settings = kg::setup::default_install_settings();
  settings.http.connect_to = {server.route_everything_here()};
  settings.http.ca_file = server.ca_file();
  settings.run.running_product = "kgp-bench";

  std::vector<double> installs, tools;
  std::size_t events = 0;
  for (int round = 0; round < rounds; ++round) {
    kg::testing::FakeApplication app;
    kg::testing::CallProbe probe;
    const nlohmann::json arguments = {
        {"path", (home.path() / ("KesselGrint" + std::to_string(round))).string()},
        {"desktop", true}};
    const Clock::time_point start = Clock::now();
    app.runtime().spawn(kg::setup::install_task(probe.make(app, "install", arguments), settings));
    const std::optional<kg::shell::Answer> answer = probe.wait();
    installs.push_back(seconds_since(start));
    if (!answer || !answer->ok || answer->json != "null") {
      std::fprintf(stderr, "the install failed: %s\n", answer ? answer->json.c_str() : "no answer");
      return 1;
    }
    events = app.events().size();

    const fs::path downloaded = work.path() / "downloaded.exe";
    const Clock::time_point tools_start = Clock::now();
    const int curl = run({"curl", "-sS", "-o", downloaded.string(), "--cacert", server.ca_file(),
                          "--connect-to", server.route_everything_here(),
                          "https://kesselgrint.app/downloads/KesselGrint_9.9.9_installer.exe"});
    const int minisign = run({"minisign", "-Vq", "-p", kg::testing::test_public_key_file(), "-m",
                              downloaded.string(), "-x", installer.string() + ".minisig"});
    const int cp = run({"cp", downloaded.string(), (work.path() / "copied.exe").string()});
    tools.push_back(seconds_since(tools_start));
    if (curl != 0 || minisign != 0 || cp != 0) {
      std::fprintf(stderr, "the tools failed: curl %d, minisign %d, cp %d\n", curl, minisign, cp);
      return 1;
    }
    fs::remove(downloaded);
    fs::remove(work.path() / "copied.exe");
  }

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const double bound_mib = 2.0 * static_cast<double>(mib) + 64.0;
  const double install = median(installs);
  const double tool_sum = median(tools);
  std::printf("installer            %llu MiB, %d rounds (medians), %zu progress events\n",
              static_cast<unsigned long long>(mib), rounds, events);
  std::printf("install              %.3f s (of which 0.500 s is the fixed pause after the stop)\n",
              install);
  std::printf("curl + minisign + cp %.3f s\n", tool_sum);
  std::printf("ratio                %.2f (goal at most 1.20); without the pause %.2f\n",
              install / tool_sum, (install - 0.5) / tool_sum);
  std::printf("peak memory          %.0f MiB (bound %.0f MiB)\n", peak_mib, bound_mib);
  return 0;
}
