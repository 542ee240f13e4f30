#!/usr/bin/env bash
# The program shuts other processes of the user out before any library's code runs: the first
# library constructor to run, that of a library loaded ahead of all others, finds the process
# already non-dumpable.
#
#   shielded_from_the_start_test.sh <program> <probe library>
set -euo pipefail
program=$1
probe=$(realpath "$2")

record=$(mktemp)
trap 'rm -f "$record"' EXIT
# Without a display the program could not open its window, should the probe not stop it.
status=0
timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY \
  LD_PRELOAD="$probe" KG_DUMPABLE_RECORD="$record" "$program" || status=$?
if [[ $status != 0 || ! -s $record ]]; then
  echo "FAIL: the probe library did not run in the program (exit status $status)"
  exit 1
fi
dumpable=$(<"$record")
if [[ $dumpable != 0 ]]; then
  echo "FAIL: the libraries' constructors run in a dumpable process (PR_GET_DUMPABLE $dumpable)"
  exit 1
fi
echo "PASS: not dumpable when the first library constructor runs"
