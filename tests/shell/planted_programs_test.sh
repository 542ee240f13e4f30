#!/usr/bin/env bash
# Programs that another user puts beside the program never run as the program's user. A user
# (nobody) starts the program with the test page (see window_test.sh) from a shared folder of
# root's with mode 1777, as /tmp is, where another user (65533) has put programs named
# kesselgrint-folder-dialog and xdg-open beside it: the folder dialog opens all the same, drawn
# by a process of the program's own file, and the page's address opens through the xdg-open that
# comes first on PATH (a stand-in for the browser that records the address); neither planted
# program runs. From the user's own folder (mode 0755) the xdg-open beside the program is the one
# that runs, and the folder dialog still comes from the program's own file, even once the
# program's path names another file.
#
#   planted_programs_test.sh <program with the test page> <folder for screenshots>
#
# Runs as root, to be both users, inside mount and PID namespaces of its own, which end all it
# started. Exit codes: 0 passed, 1 failed, 77 skipped (not root, no namespaces here, or no folder
# the unprivileged user can reach).
set -euo pipefail

# shellcheck source=../support/as_root_in_namespaces_under_xvfb.sh
source "$(dirname "$0")/../support/as_root_in_namespaces_under_xvfb.sh" \
  "the planted programs test needs root to run as two other users" "$@"

test_page_program=$1
# shellcheck disable=SC2034 # read by window_helpers.sh
shots=$2
# shellcheck source=../support/window_helpers.sh
source "$(dirname "$0")/../support/window_helpers.sh"
# shellcheck source=../support/test_page_helpers.sh
source "$(dirname "$0")/../support/test_page_helpers.sh"
user_place=
trap 'stop_jobs; rm -rf "$user_place"' EXIT
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
as_other_user=(setpriv --reuid=65533 --regid=65533 --clear-groups --)
user_place=$(reachable_place "${as_user[@]}") ||
  skip "the unprivileged user reaches none of ${TMPDIR:-/tmp}, /tmp, /var/tmp, /dev/shm"

# shared: root's, 1777, with the user's copy of the program. own: the user's, 0755, with the
# user's copy of the program and an xdg-open of the user's. bin: root's, first on PATH, with an
# xdg-open that records the address. marks: where a planted program leaves a mark when it runs.
shared=$user_place/shared own=$user_place/own home=$user_place/home bin=$user_place/bin
marks=$user_place/marks
mkdir -p "$shared" "$own" "$home" "$bin" "$marks"
chmod 1777 "$shared" "$marks"
cp "$test_page_program" "$shared/kesselgrint-setup-test-page"
cp "$test_page_program" "$own/kesselgrint-setup-test-page"
# A program at <path> that records its first argument in <file>.
recorder() {  # recorder <path> <file>
  printf '#!/bin/sh\nprintf %%s "$1" >"%s.part" && mv "%s.part" "%s"\n' "$2" "$2" "$2" >"$1"
  chmod 755 "$1"
}
recorder "$bin/xdg-open" "$home/opened-from-path"
recorder "$own/xdg-open" "$home/opened-from-own-folder"
# A program that leaves a mark named <mark>, with the user it ran as, and answers nothing.
marker() {  # marker <mark>
  printf '#!/bin/sh\nid -u >"%s/%s"\n' "$marks" "$1"
}
marker own-folder-dialog >"$own/kesselgrint-folder-dialog"
chmod 755 "$own/kesselgrint-folder-dialog"
cp "$XAUTHORITY" "$home/.Xauthority"
chown -R 65534:65534 "$own" "$home" "$shared/kesselgrint-setup-test-page"
export XAUTHORITY=$home/.Xauthority
# The other user plants its programs beside the user's program.
plant() {  # plant <name>
  marker "planted-$1" | bounded "${as_other_user[@]}" sh -c 'cat >"$1" && chmod 755 "$1"' sh \
    "$shared/$1"
}
check "another user plants kesselgrint-folder-dialog in the shared folder" \
  plant kesselgrint-folder-dialog
check "and xdg-open" plant xdg-open
as_user() {
  env HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" PATH="$bin:/usr/bin:/bin" \
    "${as_user[@]}" "$@"
}

# Starts <program> as the user, its output in <log>; waits until the page's own checks are done.
# Sets pid, window and its place.
start_test_page() {  # start_test_page <program> <log>
  as_user "$1" >"$2" 2>&1 &
  pid=$!
  check "the window appears" wait_for window_found setup_window
  check "the page's checks finish" wait_for all_checks_done
}
window_process() {  # window_process <window>
  bounded xprop -id "$1" _NET_WM_PID | sed -n 's/.* = //p'
}
# Whether the dialog's window is drawn by a process that the window's process started from its
# own file: the running file, whatever its path names by then.
drawn_by_own_file() {
  local program dialog_process
  program=$(window_process "$window") && dialog_process=$(window_process "$dialog") &&
    [[ -n $program && -n $dialog_process ]] &&
    [[ $(ps -o ppid= -p "$dialog_process" | tr -d " ") == "$program" ]] &&
    [[ /proc/$dialog_process/exe -ef /proc/$program/exe ]]
}
ended() { ! is_running "$pid"; }
no_marks() {
  local found
  found=$(cd "$marks" && ls)
  [[ -z $found ]] || echo "ran: $found"
  [[ -z $found ]]
}
# The folder dialog opens from the program's own file, and Escape answers null.
dialog_from_own_file() {  # dialog_from_own_file <name for shots>
  check "a press on Pick a folder" press 140 220
  dialog=
  check "the folder dialog opens" wait_for found_dialog
  if [[ -n $dialog ]]; then
    check "drawn by a process of the program's own file that the program started" drawn_by_own_file
    check "Escape closes the dialog" key_until_closed dialog_window Escape
  fi
  check "pick_folder answers null" wait_for answered 8 "$1-cancelled"
}
# A press on Open the terms starts the xdg-open that records in <file>; open_url answers null.
address_opens() {  # address_opens <file> <name for shots>
  check "a press on Open the terms" press 590 220
  opened() { [[ -f $1 ]]; }
  check "the xdg-open that records in $(basename "$1") runs" wait_for opened "$1"
  local address
  address=$(cat "$1" 2>/dev/null || true)
  check "with the address https://kesselgrint.app/terms, got '$address'" \
    test "$address" = https://kesselgrint.app/terms
  check "open_url answers null" wait_for answered 10 "$2-opened"
}

echo "== the program in a shared folder, beside another user's programs"
start_test_page "$shared/kesselgrint-setup-test-page" "$user_place/shared.log"
dialog_from_own_file shared
address_opens "$home/opened-from-path" shared
check "no planted program ran" no_marks
check "the page's close button ends the program" click_until "$window" 856 22 ended

echo "== the program in the user's own folder"
start_test_page "$own/kesselgrint-setup-test-page" "$user_place/own.log"
address_opens "$home/opened-from-own-folder" own
# The program's path names another file from now on: the dialog comes from the running file.
replaced() {
  marker replaced-program >"$home/replacement" && chmod 755 "$home/replacement" &&
    as_user mv "$home/replacement" "$own/kesselgrint-setup-test-page"
}
check "the program's file is replaced at its path" replaced
dialog_from_own_file own
check "neither the replacement nor the kesselgrint-folder-dialog beside it ran" no_marks
check "the page's close button ends the program" click_until "$window" 856 22 ended

echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed: planted programs test ($failures failed checks)"
exit $((failures > 0))
