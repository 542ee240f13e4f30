#!/usr/bin/env bash
# Installs what is needed, builds, and starts KesselGrint Setup. Without a display (no DISPLAY
# and no WAYLAND_DISPLAY) it runs inside a virtual X server (xvfb-run), where nothing is seen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A build of its own, so the release build never picks up the test build's key setting.
export BUILD_DIR=${BUILD_DIR:-build-release}
bash scripts/build.sh -DBUILD_TESTING=OFF -UKG_MINISIGN_PUBLIC_KEY
program=$BUILD_DIR/setup/src/main/kesselgrint-setup
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$program"
fi
echo "No display: starting KesselGrint Setup under xvfb-run (close it with Ctrl+C)."
GSETTINGS_BACKEND=${GSETTINGS_BACKEND:-memory} exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program"
