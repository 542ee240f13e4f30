#!/usr/bin/env bash
# KesselGrint Setup end to end, as built for release (with only the test key built in), in its
# real window, installing from a release server for kesselgrint.app on this machine.
#
#   run.sh <program> <fake installer> <output folder> [benchmark [rounds]]
#
# Runs as root inside private network, mount and PID namespaces of its own: loopback up,
# kesselgrint.app in a bind-mounted hosts file, the test CA added to a bind-mounted copy of the
# system CA bundle, the release server on 127.0.0.1:443, Xvfb, and private tmpfs folders for
# /tmp (the user's home and temporary folder) and /media (a second drive holding League of
# Legends). Nothing outside the namespaces changes; leaving them ends every process started in
# them. It runs the scenarios of scenarios.sh, which keep a screenshot of each screen in
# <output folder>/screenshots; the program's output (setup.log) and the requests the server
# answered (requests.log) are kept in <output folder>. "benchmark" times the fresh install
# instead (see benchmarks/e2e/fresh_install.sh).
# Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no namespaces here).
set -euo pipefail

skip() {
  echo "skipped: $*"
  exit 77
}

if [[ -z "${KG_E2E_IN_NAMESPACE:-}" ]]; then
  (($# >= 3)) || {
    echo "usage: $0 <program> <fake installer> <output folder> [benchmark [rounds]]" >&2
    exit 2
  }
  ((EUID == 0)) || skip "the end-to-end test needs root to make its namespaces"
  namespaces=(--net --mount --pid --fork --mount-proc --kill-child)
  unshare "${namespaces[@]}" true 2>/dev/null ||
    skip "unshare cannot make network, mount and PID namespaces here"
  program=$(realpath "$1")
  installer=$(realpath "$2")
  mkdir -p "$3"
  output=$(realpath "$3")
  shift 3
  test_key=$(base64 -w0 "$(dirname "$0")/../keys/test-minisign.pub")
  if ! grep -qaF "$test_key" "$program"; then
    echo "$program does not trust the test key: build it with" \
      "-DKG_MINISIGN_PUBLIC_KEY=\$(base64 -w0 tests/keys/test-minisign.pub)" >&2
    exit 1
  fi
  KG_E2E_IN_NAMESPACE=1 exec unshare "${namespaces[@]}" \
    bash "$(realpath "$0")" "$program" "$installer" "$output" "$@"
fi

# From here on this shell is the first process of the new PID namespace; never mount outside it.
if (($$ != 1)); then
  echo "not inside the test's own namespaces" >&2
  exit 1
fi
program=$1
installer=$2
output=$3
shift 3
here=$(dirname "$0")
source_dir=$(realpath "$here/../..")
shots=$output/screenshots

# The namespace's own folders. /media is the second drive; /tmp holds everything else.
readonly games_drive=/media tmp_size=1545m games_drive_size=3g
for path in "$program" "$installer" "$source_dir" "$output"; do
  if [[ $path == "$games_drive" || $path == "$games_drive"/* ]]; then
    echo "cannot run from below $games_drive, which the test replaces: $path" >&2
    exit 1
  fi
done
mount --make-rprivate /
mount -t tmpfs -o size=$games_drive_size,mode=755 kg-e2e-games "$games_drive"
# What this test needs from the real /tmp stays reachable at its own path.
outer_tmp=$games_drive/.outer-tmp
mkdir "$outer_tmp"
mount --rbind /tmp "$outer_tmp"
mount -t tmpfs -o size=$tmp_size,mode=1777 kg-e2e-tmp /tmp
for path in "$(dirname "$program")" "$(dirname "$installer")" "$source_dir" "$output"; do
  if [[ $path == /tmp/* ]]; then
    mkdir -p "$path"
    mount --rbind "$outer_tmp/${path#/tmp/}" "$path"
  fi
done

ip link set lo up
work=/tmp/e2e
mkdir -p "$work"
printf '127.0.0.1 localhost\n::1 localhost\n127.0.0.1 kesselgrint.app\n' >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts

bash "$source_dir/tests/release_server/make_test_ca.sh" "$work/ca"
ca_bundle=$(curl-config --ca 2>/dev/null || true)
ca_bundle=${ca_bundle:-/etc/ssl/certs/ca-certificates.crt}
cat "$ca_bundle" "$work/ca/ca.pem" >"$work/ca-bundle.crt"
mount --bind "$work/ca-bundle.crt" "$ca_bundle"

# shellcheck source=../support/window_helpers.sh
source "$source_dir/tests/support/window_helpers.sh"
# Stops what this shell started and keeps the program's output and the server's request log.
cleanup() {
  stop_jobs
  cp -f "$work/setup.log" "$work/requests.log" "$output/" 2>/dev/null || true
}
trap cleanup EXIT

# shellcheck source=release_site.sh
source "$here/release_site.sh"
# shellcheck source=setup_screens.sh
source "$here/setup_screens.sh"

site=$work/site
make_release_site "$site" "$installer" "$source_dir/tests/keys/test-minisign.key"
# A download from /gated/ stops halfway until the gate file exists: the test opens it once it
# has read the installing screen (hold_download, let_download_finish in release_site.sh).
download_gate=$work/download-gate
python3 "$source_dir/tests/release_server/release_server.py" --root "$site" \
  --cert "$work/ca/server.pem" --key "$work/ca/server.key" --host 127.0.0.1 --port 443 \
  --log "$work/requests.log" --gate "$download_gate" >"$work/server.out" 2>&1 &
server_listens() { grep -q '^port 443$' "$work/server.out"; }
wait_for server_listens || {
  cat "$work/server.out" >&2
  exit 1
}
manifest_reachable() {
  curl -sSf --max-time 10 https://kesselgrint.app/desktop/latest.json -o /dev/null
}
wait_for manifest_reachable || {
  echo "kesselgrint.app does not answer in the namespace" >&2
  exit 1
}

export DISPLAY=:1
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
wait_for bounded xdpyinfo || {
  cat "$work/xvfb.log" >&2
  exit 1
}

if [[ ${1:-} == benchmark ]]; then
  shift
  # shellcheck source=../../benchmarks/e2e/fresh_install.sh
  source "$source_dir/benchmarks/e2e/fresh_install.sh"
  exit
fi
# shellcheck source=scenarios.sh
source "$here/scenarios.sh"
