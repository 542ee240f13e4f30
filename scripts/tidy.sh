#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over the project's own C++ sources (not the
# generated ones) as a build compiles them, from its compile_commands.json.
# Usage: scripts/tidy.sh [BUILD_DIR]   (default build/; KG_TIDY_JOBS clang-tidy runs at a time)
set -uo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build_dir=${1:-${BUILD_DIR:-build}}
if [[ ! -f $build_dir/compile_commands.json ]]; then
  echo "no $build_dir/compile_commands.json: configure the build first (scripts/build.sh)" >&2
  exit 1
fi
if ! command -v run-clang-tidy >/dev/null; then
  echo "run-clang-tidy not found: install clang-tidy (scripts/install-deps.sh)" >&2
  exit 1
fi

own="^$source_dir/(platform|setup|tools|tests)/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -p "$build_dir" -j "${KG_TIDY_JOBS:-$(nproc)}" -quiet -header-filter="$own" "$own" >"$log" 2>&1
status=$?
# Keep the findings; leave out colours, the echo of each command and the counts of warnings that
# were not shown.
findings=$(sed -e 's/\x1b\[[0-9;]*m//g' "$log" |
  grep -v -e "^[^ ]*clang-tidy[^ ]* --use-color " -e '^[0-9]* warnings\? \(and [0-9]* errors\? \)\?generated\.$' \
    -e '^Suppressed [0-9]* warnings' -e '^Use -header-filter=' -e '^[0-9]* errors\? generated\.$')
if ((status != 0)); then
  printf '%s\n' "$findings"
  echo
  echo "clang-tidy found problems in:"
  sed -n -E "s#^$source_dir/([^:]*):[0-9]+:[0-9]+: (warning|error): .*#  \1#p" <<<"$findings" | sort -u
  echo "Check again with: bash scripts/tidy.sh $build_dir"
  exit 1
fi
echo "clang-tidy: no findings in $(grep -c "^[^ ]*clang-tidy[^ ]* --use-color " "$log") files"
