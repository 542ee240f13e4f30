#!/usr/bin/env bash
# Measures a full install of a large signed installer from the loopback release server against
# curl -o + minisign -V + cp of the same file, and the install's peak memory.
# Arguments: [size in MiB, default 256] [rounds, default 3].
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DKG_MINISIGN_PUBLIC_KEY="$(base64 -w0 tests/keys/test-minisign.pub)" >/dev/null
cmake --build "$build_dir" --target install_bench -j "$(nproc)" >/dev/null
"$build_dir/tests/install/install_bench" "$@"
