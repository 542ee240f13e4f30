#!/usr/bin/env bash
# The real program in its real window under Xvfb, driven with xdotool and read from screenshots.
#
#   window_test.sh <program> <program with the test page> <folder for screenshots>
#
# The program embedding the test page is the same program (same main, shell and commands) with
# tests/fixtures/page in place of the setup page: that page checks the bridge from inside and
# shows each outcome as a square (green passed, red failed) that the screenshots read.
# Exit codes: 0 passed, 1 failed, 77 skipped (no folder the unprivileged user can reach).
set -euo pipefail

if [[ -z "${KG_IN_XVFB:-}" ]]; then
  export KG_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi

program=$1
test_page_program=$2
shots=$3
mkdir -p "$shots"
# shellcheck source=../support/window_helpers.sh
source "$(dirname "$0")/../support/window_helpers.sh"
work=$(mktemp -d)
user_place=
trap 'stop_jobs; rm -rf "$work" "$user_place"' EXIT

# The second half of the test runs the programs as an unprivileged user (nobody, when the test
# runs as root), from copies in a fresh folder that user can pass through.
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
if ! user_place=$(reachable_place "${as_user[@]}"); then
  echo "skipped: the unprivileged user reaches none of ${TMPDIR:-/tmp}, /tmp, /var/tmp, /dev/shm"
  exit 77
fi

export GSETTINGS_BACKEND=memory TMPDIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export NO_AT_BRIDGE=1

echo "== without a display the start-up fails"
code=0
output=$(bounded env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>&1) || code=$?
check "aborted (134), got $code" test "$code" -eq 134
check "told why: $output" grep -q '^KesselGrint Setup failed to start: cannot open a display' <<<"$output"

echo "== a set-up hook that fails ends the process"
code=0
output=$(TMPDIR=$work/missing/folder bounded "$program" 2>&1) || code=$?
check "aborted (134), got $code" test "$code" -eq 134
check "told why: $output" grep -q '^error while setting up the application: No such file or directory (os error 2)$' <<<"$output"

echo "== the program with the setup page"
"$program" &
pid=$!
check "the window appears" wait_for window_found setup_window
check "880x560, got ${W}x${H}" test "$W$H" = 880560
check "centred in the 1280x1024 screen, at $X,$Y" test "$X,$Y" = 200,232
check "titled" property_shows "$window" WM_NAME '"KesselGrint Setup"'
check "with the default window icon" property_shows "$window" _NET_WM_ICON 'Icon (32 x 32)'
check "in the dark theme" property_shows "$window" _GTK_THEME_VARIANT '"dark"'
check "web-view data in the private temporary folder" \
  test -d "$work/kesselgrint-$(id -u)/KesselGrintSetup"
install_button_drawn() { shot setup-page; pixel_is setup-page $((X + 500)) $((Y + 470)) "#ffd84a"; }
check "the setup page renders (its Install button is drawn)" wait_for install_button_drawn
check "the background is #0b0f0a at the bottom-right corner" \
  pixel_is setup-page $((X + W - 2)) $((Y + H - 2)) "#0b0f0a"

# A press on the page's title strip moves the window; a double press there changes nothing: the
# window keeps its size and leaves no drag behind, so the next drag moves it back by as much.
check "dragging the title strip moves the window by 100,60" drag_by "$window" 300 20 100 60
check "at 300,292, got $X,$Y" test "$X,$Y" = 300,292
check "a double press on the strip" click_at $((X + 300)) $((Y + 20)) --repeat 2 --delay 80
check "after a double press on the strip, a drag moves the window back by 100,60" \
  drag_by "$window" 300 20 -100 -60
check "a double press on the strip keeps 880x560, at 200,232" test "$W,$H,$X,$Y" = 880,560,200,232

ended() { ! is_running "$pid"; }
check "the page's close button ends the program" click_until "$window" 856 22 ended
code=$(exit_code_of "$pid")
check "with exit code 0, got $code" test "$code" -eq 0

echo "== as an unprivileged user, the program is shut to that user's other processes"
# From here on the programs run as the unprivileged user, from copies in its own folder.
user_home=$user_place/user
mkdir -p "$user_home"
cp "$program" "$user_home/kesselgrint-setup"
cp "$test_page_program" "$user_home/kesselgrint-setup-test-page"
if [[ $(id -u) -eq 0 ]]; then
  cp "$XAUTHORITY" "$user_home/.Xauthority"
  chown -R 65534:65534 "$user_home"
  export XAUTHORITY=$user_home/.Xauthority
fi
unprivileged() {
  env HOME="$user_home" TMPDIR="$user_home" XDG_CONFIG_HOME="$user_home/config" \
    XDG_DATA_HOME="$user_home/data" XDG_CACHE_HOME="$user_home/cache" \
    XDG_RUNTIME_DIR="$user_home" "${as_user[@]}" "$@"
}
unprivileged "$user_home/kesselgrint-setup" &
pid=$!
check "the window appears" wait_for window_found setup_window
install_button_drawn() { shot unprivileged; pixel_is unprivileged $((X + 500)) $((Y + 470)) "#ffd84a"; }
check "the setup page renders" wait_for install_button_drawn
# Another process of the same user lists and opens the program's files, reads its memory map
# and attaches to it, and prints what it could do.
reach=$(bounded "${as_user[@]}" /usr/bin/python3 - "$pid" <<'PY'
import ctypes, os, sys
pid = int(sys.argv[1])
could = []
for what, attempt in [("lists its files", lambda: os.listdir(f"/proc/{pid}/fd")),
                      ("opens its files", lambda: open(f"/proc/{pid}/fd/0", "rb").close()),
                      ("reads its memory map", lambda: open(f"/proc/{pid}/maps").read(1))]:
    try:
        attempt()
        could.append(what)
    except OSError:
        pass
libc = ctypes.CDLL(None, use_errno=True)
PTRACE_ATTACH, PTRACE_DETACH = 16, 17
if libc.ptrace(PTRACE_ATTACH, pid, None, None) == 0:
    could.append("attaches to it")
    os.waitpid(pid, 0)
    libc.ptrace(PTRACE_DETACH, pid, None, None)
print(", ".join(could) or "nothing")
PY
)
check "another process of the user reaches nothing, got: $reach" test "$reach" = nothing
check "the page's close button ends the program" click_until "$window" 856 22 ended
code=$(exit_code_of "$pid")
check "with exit code 0, got $code" test "$code" -eq 0

if [[ ${#as_user[@]} -gt 0 ]]; then
  echo "== another user's folder or link at the temporary folder's name never keeps it from starting"
  shared=$user_place/shared
  mkdir -m 1777 "$shared"
  as_other=(setpriv --reuid=65533 --regid=65533 --clear-groups --)
  taken=$shared/kesselgrint-65534
  for what in folder link; do
    rm -rf "$taken" "$shared/theirs"
    watched=$taken
    if [[ $what == link ]]; then
      watched=$shared/theirs
      "${as_other[@]}" ln -s "$watched" "$taken"
    fi
    "${as_other[@]}" mkdir -m 777 "$watched"
    unprivileged env TMPDIR="$shared" "$user_home/kesselgrint-setup" &
    pid=$!
    check "with the other user's $what there, the window appears" wait_for window_found setup_window
    install_button_drawn() { shot taken; pixel_is taken $((X + 500)) $((Y + 470)) "#ffd84a"; }
    check "the setup page renders" wait_for install_button_drawn
    check "the page's close button ends the program" click_until "$window" 856 22 ended
    code=$(exit_code_of "$pid")
    check "with exit code 0, got $code" test "$code" -eq 0
    check "nothing in the other user's folder" test -z "$(ls -A "$watched")"
  done

  echo "== another user who makes and removes a folder at that name over and over never keeps it from starting"
  # Several processes of the other user race for the name while the user starts the program again
  # and again, the user's folder at the name removed before each start, as a cleaner of /tmp
  # removes it. Each racer ends by itself after 5 minutes at the latest.
  rm -rf "$taken" "$shared/theirs"
  racers=()
  for _ in 1 2 3 4 5 6; do
    "${as_other[@]}" timeout 300 /usr/bin/python3 -c '
import os, sys
name = sys.argv[1]
while True:
    try:
        os.mkdir(name, 0o700)
    except OSError:
        pass
    try:
        os.rmdir(name)
    except OSError:
        pass
' "$taken" &
    racers+=($!)
  done
  starts=20
  for ((start = 1; start <= starts; start++)); do
    find "$shared" -mindepth 1 -maxdepth 1 -user 65534 -exec rm -rf {} + 2>/dev/null || true
    unprivileged env TMPDIR="$shared" "$user_home/kesselgrint-setup" 2>"$work/start.err" &
    pid=$!
    shown_or_ended() { window_found setup_window || ! is_running "$pid"; }
    wait_for shown_or_ended
    check "start $start of $starts: the window appears" window_found setup_window
    check "the page's close button ends the program" click_until "$window" 856 22 ended
    code=$(exit_code_of "$pid")
    check "with exit code 0, got $code" test "$code" -eq 0
    ((code == 0)) || echo "its output: $(head -c 1000 "$work/start.err")"
  done
  check "the other user raced for the name all along" all_running "${racers[@]}"
  kill "${racers[@]}"
  wait "${racers[@]}" 2>/dev/null || true
fi

echo "== the program with the test page, as the unprivileged user; its command line is ignored"
unprivileged "$user_home/kesselgrint-setup-test-page" --unknown-switch /some/where &
pid=$!
check "the window appears" wait_for window_found setup_window
square() { echo $((X + 40 + $1 * 60 + 20)) $((Y + 120)); }
all_checks_done() {
  shot test-page
  local colour
  for i in 0 1 2 3 4 5 6 7; do
    colour=$(pixel test-page $(square "$i"))
    [[ $colour == "#00c000" || $colour == "#c00000" ]] || return 1
  done
}
check "the page's checks finish" wait_for all_checks_done
names=(bridge round-trip event wrong-key acl unknown-command unknown-plugin csp)
for i in 0 1 2 3 4 5 6 7; do
  check "page check ${names[$i]}" pixel_is test-page $(square "$i") "#00c000"
done

# pick_folder: the dialog opens with its title; Escape cancels it and the answer is null.
check "a press on Pick a folder" click_at $((X + 140)) $((Y + 220))
dialog_window() { find_window --onlyvisible --name '^Choose where to install KesselGrint$'; }
check "the folder dialog opens with its title" wait_for dialog_window
check "and is drawn" wait_for window_settled dialog_window folder-dialog
check "Escape closes the dialog" key_until_closed dialog_window Escape
picked_null() { shot after-pick; pixel_is after-pick $(square 8) "#00c000"; }
check "pick_folder answers null" wait_for picked_null

# Opened at the nearest existing folder of "/usr/share/no-such-folder/KesselGrint", Return takes
# /usr/share, and the answer is /usr/share/KesselGrint.
check "a press on Pick in /usr/share" click_at $((X + 380)) $((Y + 220))
check "the folder dialog opens again" wait_for dialog_window
check "and shows its start folder" wait_for window_settled dialog_window folder-dialog-start-folder
check "Return closes the dialog" key_until_closed dialog_window Return
picked_folder() { shot after-pick-folder; pixel_is after-pick-folder $(square 9) "#00c000"; }
check "pick_folder answers /usr/share/KesselGrint" wait_for picked_folder

# Minimise needs a window manager to carry it out: start one now, and go on once it manages the
# window.
openbox --sm-disable >/dev/null 2>&1 &
normal() { property_shows "$window" WM_STATE 'window state: Normal'; }
check "a window manager manages the window" wait_for normal
check "and shows it" wait_for is_viewable "$window"
iconic() { property_shows "$window" WM_STATE 'window state: Iconic'; }
check "the minimise button minimises the window" click_until "$window" 820 20 iconic
brought_back() {
  bounded xdotool windowmap "$window" || return 1
  bounded xdotool windowactivate --sync "$window" 2>/dev/null || true
}
check "the window is asked back" brought_back
check "the window comes back" wait_for normal
check "and is shown" wait_for is_viewable "$window"
check "the close button ends the program" click_until "$window" 860 20 ended
code=$(exit_code_of "$pid")
check "with exit code 0, got $code" test "$code" -eq 0

echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed: window test ($failures failed checks)"
exit $((failures > 0))
