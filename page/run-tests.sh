#!/usr/bin/env bash
# Copies the page into a private folder (stage.sh), installs its packages there, builds the
# pages and runs the page tests: Vitest (logic, components, the page-side shell interface), then
# the built page in Chromium. KG_PAGE_WORK_DIR holds the copy, the build and the screenshots
# (default: <repo>/build/page-tests); nothing is written into the checkout.
set -uo pipefail
page=$(cd "$(dirname "$0")" && pwd)
work=${KG_PAGE_WORK_DIR:-$(cd "$page/.." && pwd)/build/page-tests}
export KG_PAGE_DIST="$work/dist"
export KG_PAGE_SCREENSHOTS="$work/screenshots"
bash "$page/stage.sh" "$work/stage" || exit 1
cd "$work/stage/page"

failed=()
step() {
  local name=$1
  shift
  echo "== page tests: $name"
  "$@" || failed+=("$name")
}

step install npm ci --no-audit --no-fund --prefer-offline
if ((${#failed[@]} == 0)); then
  step build npx vite build --outDir "$KG_PAGE_DIST" --logLevel warn
  step vitest npx vitest run
fi
if ((${#failed[@]} == 0)); then
  step browser node --test --test-concurrency=1 tests/browser/preview.test.js tests/browser/shell.test.js
  echo "screenshots: $KG_PAGE_SCREENSHOTS"
fi

if ((${#failed[@]})); then
  echo "page tests: FAILED (${failed[*]})"
  exit 1
fi
echo "page tests: PASSED"
