#!/usr/bin/env bash
# The program shuts other processes of the user out before any library's code runs: the first
# library constructor to run, that of a library loaded ahead of all others, finds the process
# already non-dumpable. Started with KESSELGRINT_FOLDER_DIALOG=1 in its environment, as the
# program starts its own folder dialog, it is not shut (the desktop portal must reach the
# dialog); whatever the variable's value, it is gone from the environment by then, so nothing
# that the process starts inherits it. In that role the program runs its folder dialog, not
# the setup.
#
#   shielded_from_the_start_test.sh <program> <probe library>
set -euo pipefail
program=$1
probe=$(realpath "$2")

record=$(mktemp)
trap 'rm -f "$record"' EXIT
failures=0
# Without a display the program could not open its window, should the probe not stop it.
while IFS='|' read -r what variable want; do
  rm -f "$record"
  status=0
  # shellcheck disable=SC2086 # the row's settings for env are words of their own
  timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY $variable \
    LD_PRELOAD="$probe" KG_DUMPABLE_RECORD="$record" "$program" || status=$?
  if [[ $status != 0 || ! -s $record ]]; then
    echo "FAIL: $what: the probe library did not run in the program (exit status $status)"
    failures=$((failures + 1))
    continue
  fi
  got=$(tr ' ' , <"$record")
  if [[ $got != "$want" ]]; then
    echo "FAIL: $what: want dumpable,variable $want, got $got"
    failures=$((failures + 1))
  else
    echo "ok: $what: dumpable,variable $got"
  fi
done <<'ROWS'
the setup|-u KESSELGRINT_FOLDER_DIALOG|0,unset
the folder dialog|KESSELGRINT_FOLDER_DIALOG=1|1,unset
the setup, the variable with another value|KESSELGRINT_FOLDER_DIALOG=yes|0,unset
ROWS

# Without a display each role fails in its own way.
status=0
output=$(timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY KESSELGRINT_FOLDER_DIALOG=1 "$program" \
  Title 2>&1) || status=$?
if [[ $status != 1 || $output != "folder dialog: cannot open a display" ]]; then
  echo "FAIL: the folder dialog's role: want exit status 1 and its own message, got $status: $output"
  failures=$((failures + 1))
else
  echo "ok: the folder dialog's role runs the dialog"
fi
status=0
output=$(timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u KESSELGRINT_FOLDER_DIALOG "$program" \
  Title 2>&1) || status=$?
if [[ $status != 134 || $output != "KesselGrint Setup failed to start: cannot open a display"* ]]; then
  echo "FAIL: the setup ignores its command line: want it to abort (134), got $status: $output"
  failures=$((failures + 1))
else
  echo "ok: the setup runs whatever its command line"
fi
((failures == 0)) && echo "PASS: the role and the shield are set before the first library constructor runs"
exit $((failures > 0))
