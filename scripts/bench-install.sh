#!/usr/bin/env bash
# Measures full installs of a large signed installer from the loopback release server, stage by
# stage, beside curl -o + minisign -V + cp of the same file and the machine's floors (curl -o
# /dev/null, b2sum, a plain write), and the install's peak memory (see install_bench.cpp).
# Arguments: [size in MiB, default 256] [rounds, default 5] [busy workers, default 0]: with busy
# workers, that many `stress-ng --cpu` workers run beside the whole measurement.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
size=${1:-256} rounds=${2:-5} busy=${3:-0}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DKG_MINISIGN_PUBLIC_KEY="$(base64 -w0 tests/keys/test-minisign.pub)" >/dev/null
cmake --build "$build_dir" --target install_bench -j "$(nproc)" >/dev/null
if ((busy > 0)); then
  stress-ng --cpu "$busy" --quiet &
  stress_pid=$!
  trap 'kill "$stress_pid" 2>/dev/null; wait "$stress_pid" 2>/dev/null || true' EXIT
  echo "busy: $busy stress-ng --cpu workers beside"
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build_dir/tests/install/install_bench" "$size" "$rounds"
