#!/usr/bin/env bash
# The real program as a Wayland client of weston, with the pixman renderer.
#
#   wayland_test.sh <program> <folder for screenshots>
#
# Under headless weston, with no X display, the window appears where weston places it and the
# setup page renders (read from weston's screenshooter, which needs weston's --debug). Headless
# weston has no input devices and Debian's weston carries no protocol to inject input, so the
# page's close button cannot be clicked there: the program is ended by SIGTERM.
set -euo pipefail

program=$1
shots=$2
mkdir -p "$shots"
# shellcheck source=../support/window_helpers.sh
source "$(dirname "$0")/../support/window_helpers.sh"
work=$(mktemp -d)
trap 'stop_jobs; rm -rf "$work"' EXIT
export GSETTINGS_BACKEND=memory TMPDIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export NO_AT_BRIDGE=1 XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Headless weston with the pixman renderer on a socket of its own.
export WAYLAND_DISPLAY=kg-wayland-test
weston --backend=headless-backend.so --use-pixman --debug --socket="$WAYLAND_DISPLAY" \
  --width=1280 --height=1024 --idle-time=0 >"$work/weston.log" 2>&1 &
if ! wait_for test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"; then
  cat "$work/weston.log"
  exit 1
fi
# Sets X Y to where weston shows the program's top-level window, from weston's scene graph.
window_placed() {
  local place
  place=$(bounded weston-debug scene-graph 2>/dev/null |
    grep -A1 "top-level window 'KesselGrint Setup' of kesselgrint-setup" |
    sed -n 's/.*position: (\([0-9-]*\), \([0-9-]*\)) -> (\([0-9-]*\), \([0-9-]*\)).*/\1 \2 \3 \4/p')
  [[ -n $place ]] || return 1
  local right bottom
  read -r X Y right bottom <<<"$place"
  W=$((right - X)) H=$((bottom - Y))
}
# A screenshot through weston's screenshooter, kept as <name>.png.
wayland_shot() {
  rm -f "$work"/wayland-screenshot-*.png
  (cd "$work" && bounded weston-screenshooter) || return 1
  mv "$work"/wayland-screenshot-*.png "$shots/$1.png"
}
ended() { ! is_running "$pid"; }

echo "== under headless weston"
env -u DISPLAY "$program" >"$work/program.log" 2>&1 &
pid=$!
check "the window appears" wait_for window_placed
window_placed
check "880x560, got ${W}x${H}" test "$W$H" = 880560
install_button_drawn() { wayland_shot wayland-setup-page && pixel_is wayland-setup-page $((X + 500)) $((Y + 470)) "#ffd84a"; }
check "the setup page renders (its Install button is drawn)" wait_for install_button_drawn
check "the background is #0b0f0a at the bottom-right corner" \
  pixel_is wayland-setup-page $((X + W - 2)) $((Y + H - 2)) "#0b0f0a"
kill -TERM "$pid"
check "SIGTERM ends it (headless weston has no input devices)" wait_for ended

echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed: Wayland test ($failures failed checks)"
exit $((failures > 0))
