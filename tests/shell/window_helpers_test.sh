#!/usr/bin/env bash
# The window tests' helpers (tests/support/window_helpers.sh) under Xvfb, with X clients of our
# own (x_window_fixture) that make windows go away at the wrong moment, churn windows while a
# search reads them, and grab the server. Every helper is run in a shell of its own with a time
# bound, so that one that blocks fails its check instead of holding the test.
#
#   window_helpers_test.sh <x_window_fixture>
set -euo pipefail

if [[ -z "${KG_IN_XVFB:-}" ]]; then
  export KG_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi

fixture=$1
helpers=$(realpath "$(dirname "$0")/../support/window_helpers.sh")
# shellcheck source=../support/window_helpers.sh
source "$helpers"
work=$(mktemp -d)
export shots=$work
trap 'stop_jobs; rm -rf "$work"' EXIT

# Runs a helper (or a function of this test, exported) in a new shell that has sourced the
# helpers, with this shell's call_limit, for at most 90 s; prints how it ended: "ok", "failed"
# or "blocked" (the helper's own failures all end that shell with 1).
outcome_of() {
  local code=0
  timeout -k 5 90 bash -c 'source "$0"; call_limit=$1; shift; "$@" || exit 1' \
    "$helpers" "$call_limit" "$@" >/dev/null 2>&1 || code=$?
  case $code in
    0) echo ok ;;
    124 | 137) echo blocked ;;
    *) echo failed ;;
  esac
}
ends_as() {  # ends_as <ok|failed> <command...>
  local want=$1 got
  shift
  got=$(outcome_of "$@")
  [[ $got == "$want" ]] || {
    echo "  $* ended $got, not $want"
    return 1
  }
}

# Starts a window named <name> that goes away on the first key pressed in it; sets window_pid
# and the_window, its id.
start_window() {
  "$fixture" window "$1" >"$work/$1" &
  window_pid=$!
  wait_for test -s "$work/$1"
  the_window=$(cat "$work/$1")
}
# The windows the cases look for, by name.
gone_window_by_name() { find_window --name '^kg-gone$'; }
target_window() { find_window --name '^kg-target$'; }
never_window() { find_window --name '^kg-never$'; }
export -f target_window never_window

echo "== a window that goes away between finding it and reading it"
start_window kg-gone
kill "$window_pid"
wait "$window_pid" || true
check "it goes" wait_for names_none gone_window_by_name
export gone=$the_window
gone_window() { echo "$gone"; }
export -f gone_window
check "its screenshot fails at once (and waits for no click to choose a window)" \
  ends_as failed window_settled gone_window gone
check "its place cannot be read" ends_as failed geometry "$gone"
check "it is not viewable" ends_as failed is_viewable "$gone"

echo "== windows coming and going while a search reads them"
start_window kg-target
target=$the_window
"$fixture" churn &
churn_pid=$!
found_every_time() {
  local _
  for _ in $(seq 20); do
    [[ "$(target_window)" == "$target" ]] || return 1
  done
}
check "the window is found every time, in 20 searches" found_every_time
check "a window that is not there is named by none" names_none never_window
kill "$churn_pid"

echo "== keys"
check "Escape closes a window that goes away on its press" \
  ends_as ok key_until_closed target_window Escape
check "and no key is left down" inputs_up
wait "$window_pid" || true
check "sending keys to a window that went away before any key reached it fails" \
  ends_as failed key_until_closed never_window Escape
xdotool keydown Escape sleep 60 &
holder_pid=$!
key_down() { ! inputs_up; }
check "a key held down is seen" wait_for key_down
check "and released" ends_as ok released keyup Escape
check "and is up" inputs_up
kill "$holder_pid"

echo "== a client that grabs the server, so that no other is served"
"$fixture" grab >"$work/grab" &
grabber_pid=$!
check "the server is grabbed" wait_for grep -q grabbed "$work/grab"
call_limit=3
check "a search fails within its bounds" ends_as failed target_window
check "a screenshot fails within its bound" ends_as failed shot grabbed
check "a click fails within its bounds" ends_as failed click_at 10 10
kill "$grabber_pid"

echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed: window helpers test ($failures failed checks)"
exit $((failures > 0))
