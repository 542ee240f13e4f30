#!/usr/bin/env bash
# Builds and runs the benchmarks of benchmarks/, all of them or those named, and prints one table:
# each of our figures beside its peer's and the ratio ours / peer's (for parses per second more
# is better, for times and memory less). Each benchmark's own report goes to standard error as it
# runs; the table goes to standard output at the end.
#
#   bench.sh [name[:argument...]]...
#
#   url                     our URL parser against Node's URL class over the web-platform-tests
#                           inputs: parses per second for each input set
#   startup[:runs]          start to first paint and the process tree's memory, against a minimal
#                           WebKitGTK window showing the same page (7 runs)
#   install[:MiB[:rounds[:busy]]]
#                           a full install of a signed installer from the loopback release
#                           server, whole and stage by stage, against curl -o + minisign -V + cp
#                           of the same file and the floors, and its peak memory against its
#                           bound (256 MiB, 5 rounds; busy: stress-ng workers beside, none)
#   signature               the signature check of a 256 MiB installer held in memory, prehashed
#                           (ED) and legacy (Ed), against minisign -V of the same file
#   e2e[:rounds]            the whole fresh install in the real window against its parts done
#                           alone (curl, minisign -V, the installer); needs root (5 rounds)
#
# For example: bash scripts/bench.sh url install:64:1 e2e:1
# BUILD_DIR names the build folder (default build), URL_DATA the URL data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
url_data=${URL_DATA:-$PWD/platform/url/testdata}
bin=$build_dir/benchmarks

all=(url startup install signature e2e)
declare -A targets=(
  [url]="url_bench"
  [startup]="kesselgrint-setup minimal_webview startup_probe"
  [install]="install_bench"
  [signature]="signature_check_benchmark"
  [e2e]="kesselgrint-setup fake_installer"
)
(($#)) || set -- "${all[@]}"
needed=()
for request in "$@"; do
  name=${request%%:*}
  if [[ ! -v targets[$name] ]]; then
    echo "unknown benchmark: $name (known: ${all[*]})" >&2
    exit 2
  fi
  read -ra more <<<"${targets[$name]}"
  needed+=("${more[@]}")
done

# Google Benchmark (for the benchmarks' build) and stress-ng (for busy workers beside the install)
# are needed here only, so they are installed here when missing.
missing=()
for package in libbenchmark-dev stress-ng; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  as_root=()
  ((EUID == 0)) || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The install and end-to-end benchmarks sign their installers with the test key.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DKG_BUILD_BENCHMARKS=ON \
  -DKG_MINISIGN_PUBLIC_KEY="$(base64 -w0 tests/keys/test-minisign.pub)" >/dev/null
cmake --build "$build_dir" --target "${needed[@]}" -j "$(nproc)" >/dev/null

rows=$(mktemp)
# Busy workers started for a benchmark end with this script, however it ends.
stress=
trap 'rm -f "$rows"; [[ -z $stress ]] || kill "$stress" 2>/dev/null || true' EXIT
# row <figure> <unit> <ours> <peer's> <peer>: one line of the table, for the running benchmark.
row() {
  if [[ -z $3 || -z $4 ]]; then
    echo "$benchmark: a figure for \"$1\" is missing from its report" >&2
    exit 1
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$benchmark" "$@" >>"$rows"
}
# Runs a benchmark with its report shown as it comes and kept in $out.
report() { out=$("$@" | tee >(cat >&2)); }
# pick <sed pattern> [text]: the first match of the pattern's group \1 in the text (default: the
# last report).
pick() { sed -n "s|$1|\1|p" <<<"${2-$out}" | head -1; }

bench_url() {
  report "$bin/url_bench" "$url_data"
  local ours=$out
  report node benchmarks/url/url_bench.mjs "$url_data"
  local node=$out line set_name inputs
  local rate='.*"parses_per_second":\([0-9]*\).*'
  while read -r line; do
    set_name=$(pick '.*"set":"\([^"]*\)".*' "$line")
    inputs=$(pick '.*"inputs":\([0-9]*\).*' "$line")
    row "$set_name, $inputs inputs" parses/s "$(pick "$rate" "$line")" \
      "$(pick "$rate" "$(grep -F "\"set\":\"$set_name\"" <<<"$node")")" "Node's URL class"
  done <<<"$ours"
}

bench_startup() {
  report bash benchmarks/startup/startup_benchmark.sh "$build_dir" "$@"
  local peer="minimal WebKitGTK window"
  row "first paint" ms "$(pick '^program *first paint *\([0-9]*\) ms.*')" \
    "$(pick '^baseline *first paint *\([0-9]*\) ms.*')" "$peer"
  row "process tree RSS" MiB "$(pick '^program .*RSS *\([0-9]*\) MiB.*')" \
    "$(pick '^baseline .*RSS *\([0-9]*\) MiB.*')" "$peer"
  row "process tree PSS" MiB "$(pick '^program .*PSS *\([0-9]*\) MiB.*')" \
    "$(pick '^baseline .*PSS *\([0-9]*\) MiB.*')" "$peer"
}

bench_install() {
  local size=${1:-256} rounds=${2:-5} busy=${3:-0}
  if ((busy > 0)); then
    stress-ng --cpu "$busy" --quiet &
    stress=$!
    echo "install: $busy busy stress-ng workers beside" >&2
  fi
  report "$bin/install_bench" "$size" "$rounds"
  [[ -z $stress ]] || { kill "$stress"; wait "$stress" 2>/dev/null || true; }
  stress=
  local peer="curl -o + minisign -V + cp"
  local seconds=' *\([0-9.]*\)\( .*\)*$'
  local whole pause
  whole=$(pick "^install, whole$seconds")
  pause=$(pick "^  pause$seconds")
  row "install of $size MiB" s "$whole" "$(pick "^$peer$seconds")" "$peer"
  row "the same without the pause" s "$(awk -v a="$whole" -v b="$pause" 'BEGIN { print a - b }')" \
    "$(pick "^$peer$seconds")" "$peer"
  row "download" s "$(pick "^  download$seconds")" "$(pick "^  curl -o /dev/null$seconds")" \
    "curl -o /dev/null (floor)"
  row "signature check" s "$(pick "^  check$seconds")" "$(pick "^  b2sum (BLAKE2b-512 pass)$seconds")" \
    "b2sum (floor)"
  row "staging write" s "$(pick "^  staging write$seconds")" \
    "$(pick "^  plain write to a new file$seconds")" "plain write (floor)"
  row "peak memory" MiB "$(pick '^peak memory \([0-9]*\) MiB.*')" \
    "$(pick '^peak memory .*bound \([0-9]*\) MiB.*')" "bound: 1.2 x installer + 64 MiB"
}

bench_signature() {
  local csv
  csv=$(mktemp)
  "$bin/signature_check_benchmark" --benchmark_out="$csv" --benchmark_out_format=csv >&2
  # One line per signature kind; the counters are the last columns, named in the header.
  out=$(awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) column[$i] = i; next }
    column["\"ours_ms\""] {
      print $1, $column["\"ours_ms\""], $column["\"minisign_ms\""]
    }' "$csv")
  rm -f "$csv"
  local kind
  for kind in prehashed_ED legacy_Ed; do
    row "check of 256 MiB, ${kind/_/ }" ms \
      "$(pick ".*/$kind/[^ ]* \([0-9.]*\) .*")" "$(pick ".*/$kind/[^ ]* [0-9.]* \([0-9.]*\)$")" \
      "minisign -V"
  done
}

bench_e2e() {
  local status=0
  report bash tests/e2e/run.sh "$build_dir/setup/src/main/kesselgrint-setup" \
    "$build_dir/tests/fake_installer/fake_installer" "$build_dir/tests/e2e" benchmark "${1:-5}" ||
    status=$?
  if ((status == 77)); then
    return
  fi
  ((status == 0)) || exit "$status"
  local parts="curl + minisign -V + installer alone"
  row "start to done" s "$(pick '^start to done  *\([0-9.]*\)$')" \
    "$(pick '^parts together *\([0-9.]*\)$')" "$parts"
  row "Install to done" s "$(pick '^Install to done *\([0-9.]*\)$')" \
    "$(pick '^parts together *\([0-9.]*\)$')" "$parts"
}

for request in "$@"; do
  IFS=: read -ra arguments <<<"$request"
  benchmark=${arguments[0]}
  echo "== $benchmark" >&2
  "bench_$benchmark" "${arguments[@]:1}"
done

printf '%-10s %-32s %12s %12s %7s  %-9s %s\n' benchmark figure ours peer ratio unit peer
awk -F'\t' '{ printf "%-10s %-32s %12s %12s %7.2f  %-9s %s\n", $1, $2, $4, $5, $4 / $5, $3, $6 }' \
  "$rows"
