#!/usr/bin/env bash
# Installs that need administrator rights, with the real pkexec and a real polkitd on a system
# bus of their own, in mount and PID namespaces of their own:
# - /run is a private tmpfs: the system bus (dbus-daemon) has its socket there, polkitd finds no
#   login manager there, and the tests' folders are there, reachable by the unprivileged user
#   whatever TMPDIR says;
# - /etc/polkit-1/rules.d is a private tmpfs holding one rules file: the unprivileged test user
#   (nobody) may run a program as root through pkexec (org.freedesktop.policykit.exec) when the
#   installer's folder lies below $work/granted, and may not otherwise;
# - root's home is a private folder (in a bind-mounted copy of /etc/passwd), where the installer
#   run as root leaves root's registry and Desktop; the system log is out of reach.
# Once polkitd is on the bus the cases of elevated_install_test run. Nothing outside the
# namespaces changes, and leaving them ends everything started in them.
#
#   elevated_with_polkit.sh <elevated_install_test> [vm.memfd_noexec level]
#
# With a level, memory files cannot run in the PID namespace (see
# without_executable_memory_files.sh). Exit codes: 0 passed, 1 failed, 77 skipped (not root, no
# namespaces here, or no vm.memfd_noexec for a level).
set -euo pipefail

skip() {
  echo "SKIP: $*"
  exit 77
}

if [[ -z ${KG_POLKIT_IN_NAMESPACE:-} ]]; then
  (($# == 1 || $# == 2)) || {
    echo "usage: $0 <elevated_install_test> [vm.memfd_noexec level]" >&2
    exit 2
  }
  ((EUID == 0)) || skip "needs root to make its namespaces and to start polkitd"
  namespaces=(--mount --pid --fork --mount-proc --kill-child)
  timeout 30 unshare "${namespaces[@]}" true 2>/dev/null || skip "no mount and PID namespaces here"
  (($# == 1)) || [[ -e /proc/sys/vm/memfd_noexec ]] || skip "this kernel has no vm.memfd_noexec"
  for tool in /usr/bin/pkexec /usr/lib/polkit-1/polkitd dbus-daemon gdbus; do
    command -v "$tool" >/dev/null || {
      echo "$tool is missing: run scripts/install-deps.sh" >&2
      exit 1
    }
  done
  KG_POLKIT_IN_NAMESPACE=1 exec unshare "${namespaces[@]}" \
    bash "$(realpath "$0")" "$(realpath "$1")" "${@:2}"
fi

# From here on this shell is the first process of the new PID namespace; never mount outside it.
if (($$ != 1)); then
  echo "not inside the test's own namespaces" >&2
  exit 1
fi
test_program=$1
level=${2:-}
readonly work=/run/kg-elevation rules=/etc/polkit-1/rules.d
if [[ $test_program == /run/* ]]; then
  echo "cannot run from below /run, which the test replaces: $test_program" >&2
  exit 1
fi
mount --make-rprivate /
if [[ -n $level ]]; then
  echo "$level" >/proc/sys/vm/memfd_noexec
  echo "vm.memfd_noexec = $(cat /proc/sys/vm/memfd_noexec) in this PID namespace"
fi

mount -t tmpfs -o mode=755,size=512m kg-elevation-run /run
mkdir -m 755 /run/dbus "$work" "$work/granted" "$work/refused"
mkdir -m 1777 "$work/tmp"
mkdir -m 700 "$work/root"
awk -F: -v OFS=: -v home="$work/root" '$1 == "root" { $6 = home } { print }' /etc/passwd \
  >"$work/passwd"
mount --bind "$work/passwd" /etc/passwd
if [[ -S /dev/log ]]; then
  mount --bind /dev/null /dev/log
fi

mount -t tmpfs -o "mode=700,uid=$(stat -c %u "$rules"),size=1m" kg-elevation-rules "$rules"
cat >"$rules/10-kesselgrint-tests.rules" <<EOF
// Running a program as root through pkexec: the unprivileged test user may for an installer
// whose install folder lies below $work/granted, and may not otherwise.
polkit.addRule(function (action, subject) {
  if (action.id == "org.freedesktop.policykit.exec" && subject.user == "nobody") {
    var granted = action.lookup("command_line").indexOf(" /D=$work/granted/") >= 0;
    return granted ? polkit.Result.YES : polkit.Result.NO;
  }
});
EOF

unset DBUS_SYSTEM_BUS_ADDRESS
started=()
stop() {
  ((${#started[@]} == 0)) || kill "${started[@]}" 2>/dev/null || true
}
trap stop EXIT
coproc bus { exec dbus-daemon --system --nofork --nopidfile --nosyslog --print-address=1; }
started+=("$bus_PID")
read -r -t 30 -u "${bus[0]}" address || {
  echo "the system bus did not start" >&2
  exit 1
}
echo "system bus at $address"
/usr/lib/polkit-1/polkitd --no-debug &
started+=("$!")
timeout 40 gdbus wait --system --timeout 30 org.freedesktop.PolicyKit1 || {
  echo "polkitd did not come onto the system bus" >&2
  exit 1
}

# pkexec refuses an environment it finds suspicious (a SHELL outside /etc/shells, a "/" or ".."
# in LANG, TZ and the like), so the cases start from one of their own.
env -i PATH="$PATH" TMPDIR="$work/tmp" KG_ELEVATION_GRANTED="$work/granted" \
  KG_ELEVATION_REFUSED="$work/refused" timeout 240 "$test_program"
