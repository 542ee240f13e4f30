// The signature check of a 256 MiB installer held in memory, against `minisign -V` checking the
// same file and signature from disk, measured together so their ratio comes from one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "setup/src/install/signature_check.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/temp_dir.h"

namespace kg::setup {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kInstallerSize = std::size_t{256} << 20;

// Fills the buffer with a 64-bit xorshift sequence from a fixed seed, so every run and both
// benchmarks check the same bytes; the size is a multiple of 8, so the inner loop never writes
// past the end.
std::string installer_bytes() {
  std::string bytes(kInstallerSize, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    for (std::size_t k = 0; k < 8; ++k) {
      // Each state's eight bytes go out lowest first: k = 0 takes bits 0 to 7.
      bytes[i + k] = static_cast<char>(state >> (8 * k));
    }
  }
  return bytes;
}

// Each iteration times the in-memory check, then minisign on the file written once before the
// loop; `legacy` chooses the signature form that minisign_sign makes.
void VerifyAgainstMinisignTool(benchmark::State& state, bool legacy) {
  const testing::TempDir dir;
  const std::string bytes = installer_bytes();
  const std::string file = dir.write("KesselGrintInstaller.exe", bytes);
  testing::SignOptions options;
  options.legacy = legacy;
  // The check is given both the signature and the key as base64 text.
  const std::string signature_text = testing::base64_encode(testing::minisign_sign(file, options));
  const std::string public_key_file = testing::test_public_key_file();
  const std::string key_text = testing::base64_encode(testing::read_file(public_key_file));
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());

  double ours = 0, tool = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const Status verified = verify_download_with_key(key_text, signature_text, view);
    const auto between = Clock::now();
    const int exit_code = testing::run_program(
        {"minisign", "-V", "-q", "-p", public_key_file, "-x", file + ".minisig", "-m", file});
    const auto end = Clock::now();
    // A failed check or a non-zero exit ends the benchmark with an error, so a failure is never
    // timed.
    if (!verified || exit_code != 0) {
      state.SkipWithError("a signature did not verify");
      return;
    }
    const double our_seconds = std::chrono::duration<double>(between - start).count();
    ours += our_seconds;
    tool += std::chrono::duration<double>(end - between).count();
    // With manual time, only the in-memory check counts as the iteration's time; minisign's time
    // goes only into the counters.
    state.SetIterationTime(our_seconds);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / runs * 1e3;
  state.counters["minisign_ms"] = tool / runs * 1e3;
  // Summed times over all iterations, e.g. 1.2 s ours over 2.4 s minisign gives 0.5.
  state.counters["ratio"] = ours / tool;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Ten fixed iterations each, reported in milliseconds.
BENCHMARK_CAPTURE(VerifyAgainstMinisignTool, prehashed_ED, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(VerifyAgainstMinisignTool, legacy_Ed, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace kg::setup

BENCHMARK_MAIN();
