// Measures full installs of a large signed installer from the loopback release server, stage by
// stage, beside the same work done by the usual tools (`curl -o`, `minisign -V`, `cp`) and the
// floors of this machine (`curl -o /dev/null`, a plain write of the installer to a new file,
// `b2sum`), all in one run, round by round, and prints their medians and ratios.
//
// The stages are told apart from outside the product: by the progress events the install sends
// (start, first and last block, "verify", "install"), by the staged file appearing and being
// closed in the temporary folder, and by the fake installer writing its log when it starts.
//
//   connect + manifest     start of the install to the installer's first block
//   download               first block to "verify"
//   check                  "verify" to the staged file created (the signature check)
//   staging write          the staged file created to closed after writing
//   read-back and compare  closed to "install"
//   pause                  "install" to the installer started: the stop of a running product,
//                          the fixed 500 ms pause, the start
//   run                    the installer started to the install's answer
//
// Peak memory is sampled every 2 ms while the install runs: the process's resident memory
// outside shared memory, plus every memory file the process holds (mapped or not, by the blocks
// each has). The installer is thus counted once whether it sits in a buffer or in a memory file.
//
// Usage: install_bench [size in MiB, default 256] [rounds, default 5]
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/os/temp_folder.h"
#include "setup/src/install/install_command.h"
#include "tests/release_server/release_server.h"
#include "tests/support/fake_application.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::string_view kVersion = "9.9.9";
constexpr double kPause = 0.5;

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs a program found on PATH with its output thrown away; its exit code.
int run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the command and gives its wall time; a failed command ends the benchmark.
double timed(std::vector<std::string> arguments) {
  const std::string name = arguments.front();
  const Clock::time_point start = Clock::now();
  const int code = run(std::move(arguments));
  const double taken = seconds(Clock::now() - start);
  if (code != 0) {
    std::fprintf(stderr, "%s failed with %d\n", name.c_str(), code);
    std::exit(1);
  }
  return taken;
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

// Writes `bytes` to a new file in 1 MiB pieces and closes it: the floor of the staging write.
double plain_write(const std::string& bytes, const fs::path& path) {
  const Clock::time_point start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
    const ssize_t n =
        ::write(fd, bytes.data() + at, std::min<std::size_t>(1 << 20, bytes.size() - at));
    if (n <= 0)
      break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return seconds(Clock::now() - start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The install's progress events, timed as they are sent.
class TimedApplication : public kg::testing::FakeApplication {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    const Clock::time_point now = Clock::now();
    {
      std::lock_guard lock(mutex_);
      // {"stage":"download","done":N,... with N > 0 is a block; every other event is a stage.
      constexpr std::string_view kBlock = R"({"stage":"download","done":)";
      if (payload_json.starts_with(kBlock) && payload_json[kBlock.size()] != '0') {
        first_block_ = first_block_.value_or(now);
      } else {
        const std::size_t from = payload_json.find(':') + 2;
        stages_.emplace(payload_json.substr(from, payload_json.find('"', from) - from), now);
      }
      ++count_;
    }
    FakeApplication::emit(event, std::move(payload_json));
  }
  Clock::time_point at(const std::string& stage) {
    std::lock_guard lock(mutex_);
    return stages_.at(stage);
  }
  Clock::time_point first_block() {
    std::lock_guard lock(mutex_);
    return first_block_.value();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Clock::time_point> stages_;
  std::optional<Clock::time_point> first_block_;
  std::size_t count_ = 0;
};

// Files created and closed after writing in watched folders, by name, timed as they happen.
class FileWatch {
 public:
  FileWatch() : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    thread_ = std::thread([this] { watch(); });
  }
  ~FileWatch() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  void add(const fs::path& folder) {
    ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE);
  }
  void clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }
  Clock::time_point created(const std::string& name) { return first("create " + name); }
  Clock::time_point closed(const std::string& name) { return first("close " + name); }

 private:
  Clock::time_point first(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = seen_.find(key); it != seen_.end())
      return it->second;
    std::fprintf(stderr, "never seen: %s\n", key.c_str());
    std::exit(1);
  }
  void watch() {
    alignas(inotify_event) char buffer[4096];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0)
        continue;
      const Clock::time_point now = Clock::now();
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string name = event->len > 0 ? event->name : "";
        std::lock_guard lock(mutex_);
        if (event->mask & IN_CREATE)
          seen_.emplace("create " + name, now);
        if (event->mask & IN_CLOSE_WRITE)
          seen_.emplace("close " + name, now);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  int fd_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::map<std::string, Clock::time_point> seen_;
  std::thread thread_;
};

// The process's memory as counted above, in bytes.
std::uint64_t memory_in_use() {
  std::uint64_t rss = 0, shmem = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:"))
      rss = std::stoull(line.substr(6)) << 10;
    else if (line.starts_with("RssShmem:"))
      shmem = std::stoull(line.substr(9)) << 10;
  }
  std::uint64_t memory_files = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ignored)) {
    if (!fs::read_symlink(entry.path(), ignored).string().starts_with("/memfd:"))
      continue;
    struct stat file {};
    if (::stat(entry.path().c_str(), &file) == 0)
      memory_files += static_cast<std::uint64_t>(file.st_blocks) * 512;
  }
  return rss - shmem + memory_files;
}

class PeakMemory {
 public:
  PeakMemory()
      : thread_([this] {
          while (!stop_) {
            peak_ = std::max(peak_.load(), memory_in_use());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  ~PeakMemory() { stop(); }
  std::uint64_t stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return peak_;
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<std::uint64_t> peak_ = 0;
  std::thread thread_;
};

struct Round {
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 256;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  const std::uint64_t size = mib << 20;

  kg::testing::TempDir home, site, work;
  kg::testing::ScopedEnv env;
  const fs::path log_folder = home.mkdir("installer-log");
  env.set("HOME", home.str())
      .set("XDG_CONFIG_HOME", home.mkdir("config"))
      .set("TMPDIR", home.mkdir("tmp"))
      .set("XDG_RUNTIME_DIR", home.mkdir("run"))
      .set("no_proxy", "*")
      .set("KG_FAKE_INSTALLER_LOG", (log_folder / "arguments").string())
      .set("KG_FAKE_INSTALLER_EXIT", std::nullopt)
      .set("KG_FAKE_INSTALLER_PRODUCT", std::nullopt);
  const std::string installer_name = "KesselGrint_" + std::string(kVersion) + "_installer.exe";
  fs::create_directories(site.path() / "downloads");
  const fs::path installer = site.path() / "downloads" / installer_name;
  make_installer(installer, size);
  const std::string signature_text = kg::testing::minisign_sign(installer.string());
  const std::string address = "https://kesselgrint.app/downloads/" + installer_name;
  const json manifest = {
      {"version", kVersion},
      {"platforms",
       {{"windows-x86_64",
         {{"url", address}, {"signature", kg::testing::base64_encode(signature_text)}}}}}};
  site.write("desktop/latest.json", manifest.dump());
  kg::testing::ReleaseServer server(site.path(), work.path());

  kg::setup::InstallSettings settings = kg::setup::default_install_settings();
  settings.http.connect_to = {server.route_everything_here()};
  settings.http.ca_file = server.ca_file();
  settings.run.running_product = "kgp-bench";

  const fs::path temp_folder = kg::os::user_temp_folder().value();
  FileWatch files;
  files.add(temp_folder);
  files.add(log_folder);
  const std::vector<std::string> curl = {
      "curl", "-sS", "--cacert", server.ca_file(), "--connect-to", server.route_everything_here()};
  auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };

  std::vector<Round> results;
  std::uint64_t peak = 0, before = 0;
  std::size_t events = 0;
  for (int round = 0; round < rounds; ++round) {
    Round r;
    files.clear();
    fs::remove(log_folder / "arguments");
    {
      TimedApplication app;
      kg::testing::CallProbe probe;
      const json arguments = {
          {"path", (home.path() / ("KesselGrint" + std::to_string(round))).string()},
          {"desktop", true}};
      before = std::max(before, memory_in_use());
      PeakMemory memory;
      const Clock::time_point start = Clock::now();
      app.runtime().spawn(kg::setup::install_task(probe.make(app, "install", arguments), settings));
      const std::optional<kg::shell::Answer> answer = probe.wait();
      const Clock::time_point end = Clock::now();
      peak = std::max(peak, memory.stop());
      if (!answer || !answer->ok || answer->json != "null") {
        std::fprintf(stderr, "the install failed: %s\n",
                     answer ? answer->json.c_str() : "no answer");
        return 1;
      }
      events = app.count();
      const Clock::time_point created = files.created(installer_name);
      const Clock::time_point written = files.closed(installer_name);
      const Clock::time_point started = files.created("arguments");
      r.times["connect + manifest"] = seconds(app.first_block() - start);
      r.times["download"] = seconds(app.at("verify") - app.first_block());
      r.times["check"] = seconds(created - app.at("verify"));
      r.times["staging write"] = seconds(written - created);
      r.times["read-back and compare"] = seconds(app.at("install") - written);
      r.times["pause"] = seconds(started - app.at("install"));
      r.times["run"] = seconds(end - started);
      r.times["install"] = seconds(end - start);
    }

    const fs::path downloaded = work.path() / "downloaded.exe";
    const fs::path copied = work.path() / "copied.exe";
    r.times["curl -o"] = timed(with(curl, {"-o", downloaded.string(), address}));
    r.times["minisign -V"] =
        timed({"minisign", "-Vq", "-p", kg::testing::test_public_key_file(), "-m",
               downloaded.string(), "-x", installer.string() + ".minisig"});
    r.times["cp"] = timed({"cp", downloaded.string(), copied.string()});
    r.times["peer"] = r.times["curl -o"] + r.times["minisign -V"] + r.times["cp"];
    fs::remove(copied);

    r.times["curl -o /dev/null"] = timed(with(curl, {"-o", "/dev/null", address}));
    r.times["b2sum"] = timed({"b2sum", downloaded.string()});
    {
      const std::string bytes = kg::testing::read_file(downloaded.string());
      r.times["plain write"] = plain_write(bytes, copied);
    }
    fs::remove(copied);
    fs::remove(downloaded);
    results.push_back(std::move(r));
  }

  auto med = [&](const std::string& name) {
    std::vector<double> values;
    for (const Round& r : results)
      values.push_back(r.times.at(name));
    return median(values);
  };
  // Ratios are taken round by round, each install against the tools of its own round.
  auto ratio = [&](const std::string& name, double minus = 0) {
    std::vector<double> values;
    for (const Round& r : results)
      values.push_back((r.times.at(name) - minus) / r.times.at("peer"));
    return median(values);
  };
  const double to_mib = 1.0 / (1 << 20);
  const double bound = 1.2 * static_cast<double>(size) + 64.0 * (1 << 20);

  std::printf("installer %llu MiB, %d rounds, medians; %zu progress events per install\n",
              static_cast<unsigned long long>(mib), rounds, events);
  std::printf("%-34s %8s %8s\n", "", "seconds", "x peer");
  std::printf("install, stage by stage\n");
  for (const char* stage : {"connect + manifest", "download", "check", "staging write",
                            "read-back and compare", "pause", "run"})
    std::printf("  %-32s %8.3f\n", stage, med(stage));
  std::printf("%-34s %8.3f %8.2f   goal at most 1.20 on a quiet machine\n", "install, whole",
              med("install"), ratio("install"));
  std::printf("%-34s %8.3f %8.2f   goals at most 0.80 quiet, 0.90 busy\n",
              "install without the 0.5 s pause", med("install") - kPause, ratio("install", kPause));
  std::printf("peer tools\n");
  for (const char* tool : {"curl -o", "minisign -V", "cp"})
    std::printf("  %-32s %8.3f\n", tool, med(tool));
  std::printf("%-34s %8.3f %8.2f\n", "curl -o + minisign -V + cp", med("peer"), 1.0);
  std::printf("floors\n");
  std::printf("  %-32s %8.3f\n", "curl -o /dev/null", med("curl -o /dev/null"));
  std::printf("  %-32s %8.3f\n", "b2sum (BLAKE2b-512 pass)", med("b2sum"));
  std::printf("  %-32s %8.3f\n", "plain write to a new file", med("plain write"));
  const double floor_sum = med("curl -o /dev/null") + med("b2sum") + med("plain write") + kPause;
  std::printf("%-34s %8.3f %8.2f\n", "floors in order, with the pause", floor_sum,
              floor_sum / med("peer"));
  std::printf(
      "peak memory %.0f MiB (%.0f MiB before the first install); bound %.0f MiB =\n"
      "  1.2 x installer + 64 MiB; resident memory outside shared memory plus the\n"
      "  process's memory files\n",
      static_cast<double>(peak) * to_mib, static_cast<double>(before) * to_mib, bound * to_mib);
  return 0;
}
