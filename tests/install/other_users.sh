#!/usr/bin/env bash
# Runs other_users_test with a /tmp of its own (a fresh tmpfs of mode 1777, as a machine's /tmp
# is), in a mount namespace, so that what its other user leaves there touches no other test.
#
#   other_users.sh <other_users_test>
#
# Needs root, which alone makes processes of two users; skipped (77) without it.
set -euo pipefail
test_program=$1

if [[ -z "${KG_SHARED_TMP_OF_ITS_OWN:-}" ]]; then
  [[ $(id -u) -eq 0 ]] || { echo "SKIP: needs root for processes of two users"; exit 77; }
  unshare --mount true 2>/dev/null || { echo "SKIP: no mount namespace here"; exit 77; }
  export KG_SHARED_TMP_OF_ITS_OWN=1
  exec unshare --mount --propagation private bash "$0" "$@"
fi

mount -t tmpfs -o mode=1777 kg-shared-tmp /tmp
"$test_program"
