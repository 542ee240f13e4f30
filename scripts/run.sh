#!/usr/bin/env bash
# Installs what is needed, builds, and starts KesselGrint Setup.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DBUILD_TESTING=OFF
echo "Built. The setup window is not part of this build yet: nothing to start."
