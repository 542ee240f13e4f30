#!/usr/bin/env bash
# Start-up benchmark (not a test): the program against a minimal WebKitGTK window that shows the
# same page folder from disk, alternately, in one Xvfb. Prints the median time from start to the
# page's first paint of its Install button, the process trees' memory, and the ratio.
#
#   startup_benchmark.sh <build folder> [runs]
set -euo pipefail
if [[ -z "${KG_IN_XVFB:-}" ]]; then
  export KG_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
build=$(cd "$1" && pwd)
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GSETTINGS_BACKEND=memory TMPDIR=$work XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export NO_AT_BRIDGE=1
probe=$build/benchmarks/startup_probe
baseline=$build/benchmarks/minimal_webview
# The page files this build folder embeds, which the baseline shows from disk.
page=$(sed -n 's/^KG_PAGE_DIST_DIR:INTERNAL=//p' "$build/CMakeCache.txt")
# The Install button's colour, inside the centred 880x560 window.
point=(500 470 ffd84a)

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
field() { sed -n "s/.*$1=\([0-9-]*\).*/\1/p"; }

: >"$work/program" >"$work/baseline"
for _ in $(seq "$runs"); do
  "$probe" "${point[@]}" "$build/setup/src/main/kesselgrint-setup" >>"$work/program"
  "$probe" "${point[@]}" "$baseline" "$page" setup.html >>"$work/baseline"
done
for who in program baseline; do
  paint=$(field paint_ms <"$work/$who" | median)
  rss=$(field rss_kib <"$work/$who" | median)
  pss=$(field pss_kib <"$work/$who" | median)
  printf '%-9s first paint %5d ms   process tree RSS %4d MiB   PSS %4d MiB\n' \
    "$who" "$paint" $((rss / 1024)) $((pss / 1024))
  eval "${who}_paint=$paint"
done
awk -v p="$program_paint" -v b="$baseline_paint" 'BEGIN { printf "ratio     %.2f (goal: at most 1.10)\n", p / b }'
