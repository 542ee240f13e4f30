#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The tests install fake installers signed with the test key pair, so the test build trusts it.
bash scripts/build.sh -DKG_MINISIGN_PUBLIC_KEY="$(base64 -w0 tests/keys/test-minisign.pub)"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 300
