#!/usr/bin/env bash
# Parses and serializes the web-platform-tests URL inputs with our parser and with Node's URL
# class, one after the other, and prints parses per second and the ratio for each input set.
# DATA overrides the data folder (default: platform/url/testdata).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
data=${DATA:-platform/url/testdata}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build_dir" --target url_bench -j "$(nproc)" >/dev/null
ours=$("$build_dir/platform/url/url_bench" "$data")
node=$(node platform/url/bench/url_bench.mjs "$data")
field() { sed -n "s/.*\"set\":\"$1\".*\"parses_per_second\":\([0-9]*\).*/\1/p"; }
printf '%-12s %8s %14s %14s %7s\n' set inputs ours/s node/s ratio
while read -r line; do
  set_name=$(sed -n 's/.*"set":"\([^"]*\)".*/\1/p' <<<"$line")
  inputs=$(sed -n 's/.*"inputs":\([0-9]*\).*/\1/p' <<<"$line")
  a=$(field "$set_name" <<<"$ours")
  b=$(field "$set_name" <<<"$node")
  printf '%-12s %8s %14s %14s %7s\n' "$set_name" "$inputs" "$a" "$b" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
done <<<"$ours"
