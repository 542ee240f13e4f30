#!/usr/bin/env bash
# Copies the page (without node_modules and dist), the shell's page-side interface and its bridge
# script to <folder>/page, <folder>/platform/shell/page-api and <folder>/platform/shell/bridge,
# where the page installs its packages, builds and tests as it would here, so that nothing of
# that is written into the checkout.
# A node_modules already in <folder>/page stays.
#
#   stage.sh <folder>
set -euo pipefail
page=$(cd "$(dirname "$0")" && pwd)
folder=$1
mkdir -p "$folder/page" "$folder/platform/shell/bridge"
find "$folder/page" -mindepth 1 -maxdepth 1 ! -name node_modules -exec rm -rf {} +
tar -C "$page" --exclude=./node_modules --exclude=./dist -cf - . | tar -C "$folder/page" -xf -
rm -rf "$folder/platform/shell/page-api"
cp -R "$page/../platform/shell/page-api" "$folder/platform/shell/page-api"
cp "$page/../platform/shell/bridge/page_bridge.js" "$folder/platform/shell/bridge/"
