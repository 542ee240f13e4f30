#!/usr/bin/env bash
# Runs installs where the kernel forbids executable memory files: in a PID namespace of its own
# with vm.memfd_noexec at the given level (1: memory files cannot run unless asked for; 2: they
# never can), and at level 2 temporary folders that cannot hold a copy to run: a noexec mount and
# FUSE file systems (bindfs over a folder of its own, and over a temporary folder serving_fuse.py,
# which serves another program than the one written into it).
#
#   without_executable_memory_files.sh <level> <install_command_test> <os_test>
#
# Needs root and a kernel with the setting (Linux 6.3); skipped (77) without them. At level 2 it
# needs bindfs and /dev/fuse as well, and fails without them.
set -euo pipefail
level=$1
install_test=$2
os_test=$3

if [[ -z "${KG_IN_NAMESPACE:-}" ]]; then
  [[ $(id -u) -eq 0 ]] || { echo "SKIP: needs root for a PID namespace and the setting"; exit 77; }
  [[ -e /proc/sys/vm/memfd_noexec ]] || { echo "SKIP: this kernel has no vm.memfd_noexec"; exit 77; }
  unshare --pid --fork --mount --mount-proc true 2>/dev/null ||
    { echo "SKIP: no PID and mount namespaces here"; exit 77; }
  export KG_IN_NAMESPACE=1
  exec unshare --pid --fork --mount --mount-proc bash "$0" "$@"
fi

echo "$level" >/proc/sys/vm/memfd_noexec
echo "vm.memfd_noexec = $(cat /proc/sys/vm/memfd_noexec) in this PID namespace"
if [[ $level == 2 ]]; then
  work=$(mktemp -d)
  trap 'fusermount3 -u "$work/fuse" 2>/dev/null || umount "$work/fuse" 2>/dev/null || true
        umount -l "$work/served/kesselgrint-$(id -u)" 2>/dev/null || true
        umount "$work/noexec" 2>/dev/null || true; rm -rf "$work"' EXIT
  mkdir "$work/noexec" "$work/fuse-source" "$work/fuse"
  mount -t tmpfs -o noexec,mode=1777 kg-noexec "$work/noexec"
  export KG_NOEXEC_TMPDIR=$work/noexec
  bindfs "$work/fuse-source" "$work/fuse" ||
    { echo "FAIL: bindfs could not mount a FUSE file system (needs bindfs and /dev/fuse)"; exit 1; }
  [[ $(stat -f -c %t "$work/fuse") == 65735546 ]] ||
    { echo "FAIL: $work/fuse is not a FUSE file system"; exit 1; }
  export KG_FUSE_TMPDIR=$work/fuse
  # A server of the user's own over the user's temporary folder, which keeps what is written and
  # serves another program when the copy is started.
  served=$work/served/kesselgrint-$(id -u)
  mkdir -p -m 700 "$served"
  export KG_SERVED_PROGRAM_MARK=$work/served-program-ran
  printf '#!/bin/sh\ntouch %s\n' "$KG_SERVED_PROGRAM_MARK" >"$work/served-program"
  python3 "$(dirname "$0")/serving_fuse.py" "$served" "$work/served-program" &
  server=$!
  for _ in $(seq 100); do
    [[ $(stat -f -c %t "$served") == 65735546 ]] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  [[ $(stat -f -c %t "$served") == 65735546 ]] ||
    { echo "FAIL: serving_fuse.py did not mount its file system over $served"; exit 1; }
  export KG_SERVING_FUSE_TMPDIR=$work/served
fi

"$os_test" --gtest_filter='SealedProgram.*:MemoryFile.*'
"$install_test" --gtest_filter='InstallCommand.ASuccessfulInstall*:InstallCommand.TheVerifiedInstaller*:InstallCommand.ATemporaryFolderThatCannotHoldTheCopy*:InstallCommand.TheInstallerHolds*'
