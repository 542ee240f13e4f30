#!/usr/bin/env bash
# Formats the tracked sources: C++ with clang-format (.clang-format), the page's JavaScript with
# Prettier (page/.prettierrc.json, at the version page/package-lock.json names).
#   scripts/format.sh           rewrites the files that are not formatted
#   scripts/format.sh --check   changes nothing; lists the files that are not formatted, fails if any
# Prettier is installed into KG_FORMAT_TOOLS_DIR (default build/format-tools).
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac

# Tracked files that are there (a file deleted but not yet committed is left out).
tracked() {
  git ls-files -z -- "$@" | while IFS= read -r -d '' file; do
    [[ -f $file ]] && printf '%s\n' "$file"
  done
}
mapfile -t cxx < <(tracked '*.cpp' '*.h')
mapfile -t js < <(tracked 'page/*.js' 'page/*.jsx' 'platform/shell/page-api/*.js')

tools=${KG_FORMAT_TOOLS_DIR:-build/format-tools}
prettier_version=$(node -p "require('./page/package-lock.json').packages['node_modules/prettier'].version")
prettier=$tools/node_modules/.bin/prettier
if [[ ! -x $prettier || $("$prettier" --version) != "$prettier_version" ]]; then
  mkdir -p "$tools"
  echo '{ "private": true }' >"$tools/package.json"
  npm install --prefix "$tools" --no-package-lock --no-audit --no-fund --prefer-offline --loglevel error \
    "prettier@$prettier_version" >/dev/null
fi
run_prettier() { "$prettier" --config page/.prettierrc.json "$@"; }

if ! $check; then
  if ((${#cxx[@]})); then
    clang-format -i "${cxx[@]}"
  fi
  if ((${#js[@]})); then
    run_prettier --write "${js[@]}" >/dev/null
  fi
  exit 0
fi

unformatted=()
if ((${#cxx[@]})); then
  # clang-format names each file it would change in its diagnostics ("path:line:col: error: ...").
  status=0
  report=$(clang-format --dry-run --Werror "${cxx[@]}" 2>&1) || status=$?
  mapfile -t -O "${#unformatted[@]}" unformatted < <(
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u
  )
  if ((status != 0 && ${#unformatted[@]} == 0)); then
    printf '%s\n' "$report" >&2
    exit 1
  fi
fi
if ((${#js[@]})); then
  # Prettier answers 1 when files differ and 2 when it could not read one.
  status=0
  report=$(run_prettier --list-different "${js[@]}") || status=$?
  if ((status > 1)); then
    exit 1
  fi
  if [[ -n $report ]]; then
    mapfile -t -O "${#unformatted[@]}" unformatted <<<"$report"
  fi
fi
if ((${#unformatted[@]})); then
  echo "These files are not formatted:"
  printf '  %s\n' "${unformatted[@]}"
  echo "Format them with: bash scripts/format.sh"
  exit 1
fi
echo "format check: ${#cxx[@]} C++ and ${#js[@]} JavaScript files are formatted"
