# Sourced first by the window tests that run as root inside mount and PID namespaces of their own
# under a fresh Xvfb, with their two arguments (the program with the test page and the folder for
# screenshots) after the reason they need root:
#
#   source as_root_in_namespaces_under_xvfb.sh "<why root>" "$@"
#
# Outside, it checks the arguments, root and the namespaces, and runs the sourcing script again
# in there with both arguments made absolute; inside, it returns. It gives the script skip(),
# which ends it as skipped (77). Leaving the namespaces ends all that the script started.

skip() {
  echo "skipped: $*"
  exit 77
}

if [[ -z "${KG_IN_XVFB:-}" ]]; then
  (($# == 3)) || {
    echo "usage: $0 <program with the test page> <folder for screenshots>" >&2
    exit 2
  }
  ((EUID == 0)) || skip "$1"
  unshare --mount --pid --fork --mount-proc --kill-child true 2>/dev/null ||
    skip "unshare cannot make mount and PID namespaces here"
  mkdir -p "$3"
  export KG_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    unshare --mount --pid --fork --mount-proc --kill-child \
    bash "$(realpath "$0")" "$(realpath "$2")" "$(realpath "$3")"
fi
