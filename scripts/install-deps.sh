#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (run as root).
set -euo pipefail
packages=(
  cmake g++ make pkg-config clang-format clang-tidy
  libgtest-dev libgmock-dev
  nlohmann-json3-dev libicu-dev libsodium-dev libbrotli-dev libcurl4-openssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libgdk-pixbuf-2.0-dev
  binutils-mingw-w64-x86-64
  minisign openssl ca-certificates python3
  pkexec polkitd dbus-daemon dbus-system-bus-common libglib2.0-bin
  xvfb xauth xdotool xinput x11-utils imagemagick openbox weston
  # The desktop portal on a session bus of a test's own. dbus-user-session rather than dbus-x11,
  # with which GLib starts a bus of its own that outlives the program.
  dbus-bin dbus-user-session xdg-utils xdg-desktop-portal xdg-desktop-portal-gtk
  util-linux iproute2 procps curl tesseract-ocr
  # A FUSE file system over the temporary folder, for the fall-back copy's test.
  bindfs fuse3
  chromium
)
missing=()
# Node.js with its npm may come from elsewhere than Debian; take Debian's only when none is there.
command -v npm >/dev/null || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
