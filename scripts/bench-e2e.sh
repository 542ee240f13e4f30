#!/usr/bin/env bash
# Times the whole fresh install in the real window (start to done screen) against the sum of its
# parts (curl, minisign -V, the fake installer alone), in the end-to-end test's namespaces.
# Needs root. Argument: [rounds, default 5].
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DKG_MINISIGN_PUBLIC_KEY="$(base64 -w0 tests/keys/test-minisign.pub)" >/dev/null
cmake --build "$build_dir" --target kesselgrint-setup fake_installer -j "$(nproc)" >/dev/null
bash tests/e2e/run.sh "$build_dir/setup/src/main/kesselgrint-setup" \
  "$build_dir/tests/fake_installer/fake_installer" "$build_dir/tests/e2e" benchmark "${1:-5}"
