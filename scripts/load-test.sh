#!/usr/bin/env bash
# Runs tests again and again while busy workers load every core, and prints passes and failures.
# Not part of scripts/test.sh: it proves that the tests bear a loaded machine.
#
#   load-test.sh [-n runs] [-k workers] [-R ctest regex]   the chosen tests of build/ (default:
#                                                          the window, end-to-end and browser tests)
#   load-test.sh -s [-n runs] [-k workers]                 the whole suite (scripts/test.sh), each
#                                                          run on a fresh clone of this checkout's HEAD
#
# The workers are stress-ng's CPU workers (installed when missing). Build first (scripts/test.sh)
# for the chosen tests. Each run's time is printed, and the slowest at the end; logs go to
# build/load-test/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=10 workers=8 suite=0
regex='window|wayland|end_to_end|page_tests|events_from_threads'
while getopts "n:k:R:s" option; do
  case $option in
    n) runs=$OPTARG ;;
    k) workers=$OPTARG ;;
    R) regex=$OPTARG ;;
    s) suite=1 ;;
    *) exit 2 ;;
  esac
done
if ! command -v stress-ng >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends stress-ng
fi
logs=$PWD/build/load-test
mkdir -p "$logs"
stress-ng --cpu "$workers" --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true' EXIT

passed=0 failed=0 slowest=0
for run in $(seq "$runs"); do
  log=$logs/run-$run.log
  started=$SECONDS
  if ((suite)); then
    clone=$(mktemp -d)
    git clone -q "$PWD" "$clone/repo"
    (cd "$clone/repo" && bash scripts/test.sh) >"$log" 2>&1 && ok=1 || ok=0
    rm -rf "$clone"
  else
    ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300 -R "$regex" >"$log" 2>&1 &&
      ok=1 || ok=0
  fi
  took=$((SECONDS - started))
  slowest=$((took > slowest ? took : slowest))
  if ((ok)); then
    passed=$((passed + 1))
    echo "run $run: passed in $took s"
  else
    failed=$((failed + 1))
    echo "run $run: FAILED in $took s ($(grep -E '^\s+[0-9]+ - ' "$log" | tr -s ' ' | paste -sd, -); see $log)"
  fi
done
echo "$passed of $runs runs passed, $failed failed, with $workers busy workers; the slowest run took $slowest s"
((failed == 0))
