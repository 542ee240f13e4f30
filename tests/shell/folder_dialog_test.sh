#!/usr/bin/env bash
# The folder dialog, on a desktop that draws dialogs through the desktop portal and on one that
# does not: the real xdg-desktop-portal with its GTK backend on a session bus of the test's own,
# under Xvfb, with GTK told to use the portal (GTK_USE_PORTAL=1) or not.
#
#   folder_dialog_test.sh <program with the test page> <folder for screenshots>
#
# The portal refuses every call of a process that the user's other processes cannot look into,
# and the program is such a process (it is not dumpable); its folder dialog is the program's own
# executable started again in its folder-dialog role, a fresh process open to the portal. What
# runs here runs as an unprivileged user (nobody), whose portal cannot look past that, as a
# user's own portal cannot; root's could. With the test page (see window_test.sh) it checks
# that the dialog opens through the portal, that Escape answers null, that a choice answers its
# folder, that a dialog closed as it opens answers null, that closing the window ends an open
# dialog, that an address opens through the portal and that the launched product is a process
# the portal serves; and, without the portal, that GTK's own dialog destroyed as it opens
# answers null.
#
# Runs as root inside mount and PID namespaces of its own: leaving them ends the bus and all it
# started. Exit codes: 0 passed, 1 failed, 77 skipped (not root, no namespaces here, or no
# folder the unprivileged user can reach).
set -euo pipefail

# shellcheck source=../support/as_root_in_namespaces_under_xvfb.sh
source "$(dirname "$0")/../support/as_root_in_namespaces_under_xvfb.sh" \
  "the folder dialog test needs root to run its session as another user" "$@"

test_page_program=$1
# shellcheck disable=SC2034 # read by window_helpers.sh
shots=$2
# shellcheck source=../support/window_helpers.sh
source "$(dirname "$0")/../support/window_helpers.sh"
# shellcheck source=../support/test_page_helpers.sh
source "$(dirname "$0")/../support/test_page_helpers.sh"
work=$(mktemp -d)
user_place=
trap 'stop_jobs; rm -rf "$work" "$user_place"' EXIT
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

# The user's home, in a fresh folder that the user can pass through.
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
user_place=$(reachable_place "${as_nobody[@]}") ||
  skip "the unprivileged user reaches none of ${TMPDIR:-/tmp}, /tmp, /var/tmp, /dev/shm"

# The home holds a copy of the program and what it starts: a browser that records the address it
# is given, and a product (kesselgrint.exe, in the folder the test page launches from) that
# records its argument and whether the portal serves it.
home=$user_place/home
mkdir -p "$home/config" "$home/data/applications" "$home/product"
cp "$test_page_program" "$home/kesselgrint-setup-test-page"
cat >"$home/browser" <<EOF
#!/bin/sh
printf '%s' "\$1" >"$home/opened.part" && mv "$home/opened.part" "$home/opened"
EOF
cat >"$home/data/applications/kg-test-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test browser
Exec=$home/browser %u
MimeType=x-scheme-handler/https;
NoDisplay=true
EOF
printf '[Default Applications]\nx-scheme-handler/https=kg-test-browser.desktop\n' \
  >"$home/config/mimeapps.list"
cat >"$home/product/kesselgrint.exe" <<EOF
#!/bin/sh
if timeout 30 gdbus call --session --dest org.freedesktop.portal.Desktop \\
  --object-path /org/freedesktop/portal/desktop \\
  --method org.freedesktop.portal.Settings.ReadAll '["org.freedesktop.appearance"]' \\
  >/dev/null 2>"$home/product/portal.err"; then
  portal=served
else
  portal=refused
fi
printf '%s %s' "\$1" "\$portal" >launched.part && mv launched.part launched
EOF
chmod 755 "$home/browser" "$home/product/kesselgrint.exe"
# The portal's GTK backend opens its dialog where its settings say when it is given no folder:
# here in its working folder.
mkdir -p "$home/config/glib-2.0/settings"
printf "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n" \
  >"$home/config/glib-2.0/settings/keyfile"
cp "$XAUTHORITY" "$home/.Xauthority"
chown -R 65534:65534 "$home"
export XAUTHORITY=$home/.Xauthority
as_user() {
  env HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" "${as_nobody[@]}" "$@"
}

echo "== a session bus of the user's own, which starts the portal when it is first called"
cat >"$user_place/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$home/bus</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
# The services the bus starts run in its folder and with its settings.
as_user env -C /usr/share GSETTINGS_BACKEND=keyfile dbus-daemon \
  --config-file="$user_place/session.conf" --nofork --print-address=3 \
  3>"$work/bus-address" >"$work/bus.log" 2>&1 &
bus_up() { [[ -s $work/bus-address ]]; }
check "the bus is up" wait_for bus_up
bus_up || cat "$work/bus.log"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS
portal_up() {
  bounded "${as_nobody[@]}" gdbus call --session --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.FileChooser version
}
check "the portal offers its file chooser" wait_for portal_up
# Every request for a folder or an address to the portal, as it arrives.
as_user timeout 600 dbus-monitor --session \
  "type='method_call',interface='org.freedesktop.portal.FileChooser'" \
  "type='method_call',interface='org.freedesktop.portal.OpenURI'" >"$work/requests.log" 2>&1 &

# Starts the program with the test page as the user, in the product's folder (where its page
# launches the product from), with the settings given, its output in <log>; waits until the
# page's own checks are done. Sets pid, window and its place.
start_test_page() {  # start_test_page <log> [VARIABLE=value...]
  local log=$1
  shift
  as_user env -C "$home/product" "$@" "$home/kesselgrint-setup-test-page" >"$log" 2>&1 &
  pid=$!
  check "the window appears" wait_for window_found setup_window
  check "the page's checks finish" wait_for all_checks_done
}
no_dialog() { names_none dialog_window; }
# Checks that a folder dialog opens (described by <what>) and sets dialog to its window.
opens() {  # opens <what>
  dialog=
  check "$1" wait_for found_dialog
  [[ -n $dialog ]]
}
# The processes that run the program file <path>.
running() {  # running <path>
  local process
  for process in /proc/[0-9]*; do
    [[ $(readlink "$process/exe" 2>/dev/null) != "$1" ]] || echo "${process#/proc/}"
  done
}
# The folder dialog's processes: those that run the program file and were started by it.
dialog_processes() {
  local process parent
  for process in $(running "$home/kesselgrint-setup-test-page"); do
    parent=$(ps -o ppid= -p "$process" | tr -d " " || true)
    [[ $(readlink "/proc/$parent/exe" 2>/dev/null) != "$home/kesselgrint-setup-test-page" ]] ||
      echo "$process"
  done
}
# Whether the window belongs to a process whose command line holds <text>.
window_of() {  # window_of <window> <text>
  local owner
  owner=$(bounded xprop -id "$1" _NET_WM_PID | sed -n 's/.* = //p')
  [[ -n $owner ]] && tr '\0' ' ' <"/proc/$owner/cmdline" | grep -qF "$2"
}
ended() { ! is_running "$pid"; }
# The program's own messages hold no warning (the dialog process's are its own): prints those
# that do.
no_warning() {  # no_warning <log>
  local found
  found=$(grep -E 'WARNING|CRITICAL|portal file chooser|not allowed' "$1" |
    grep -v '^(kesselgrint-folder-dialog:' || true)
  [[ -z $found ]] || echo "$found"
  [[ -z $found ]]
}

echo "== the folder dialog through the portal"
start_test_page "$work/portal.log" GTK_USE_PORTAL=1
check "a press on Pick a folder" press 140 220
if opens "the folder dialog opens with its title"; then
  check "drawn by the portal's backend" window_of "$dialog" xdg-desktop-portal-gtk
  check "and is drawn" wait_for window_settled dialog_window portal-dialog
  check "Escape closes the dialog" key_until_closed dialog_window Escape
  check "pick_folder answers null" wait_for answered 8 portal-cancelled
fi

# The portal of Debian 12 (1.16) hands no start folder on to its backend for a folder choice, so
# the dialog opens in the backend's working folder, /usr/share; the request names the start folder.
check "a press on Pick in /usr/share" press 380 220
asked_for_start_folder() { grep -q 'array of bytes "/usr/share" + \\0' "$work/requests.log"; }
check "the request to the portal names the start folder /usr/share" wait_for asked_for_start_folder
if opens "the folder dialog opens again"; then
  check "and shows /usr/share" wait_for window_settled dialog_window portal-dialog-start-folder
  check "Return closes the dialog" key_until_closed dialog_window Return
  check "pick_folder answers /usr/share/KesselGrint" wait_for answered 9 portal-chosen
fi

echo "== an address opens through the portal"
# xdg-open hands the address to the portal where it finds itself in a Flatpak sandbox, which it
# tells by this file.
touch "$home/flatpak-info"
check "a press on Open the terms" press 590 220
opened() { [[ -f $home/opened ]]; }
check "the browser is started" wait_for opened
address=$(cat "$home/opened" 2>/dev/null || true)
check "with the address https://kesselgrint.app/terms, got '$address'" \
  test "$address" = https://kesselgrint.app/terms
check "open_url answers null" wait_for answered 10 portal-opened
check "through the portal" grep -q 'interface=org.freedesktop.portal.OpenURI; member=OpenURI' \
  "$work/requests.log"
rm "$home/flatpak-info"

echo "== closing the window closes its open dialog"
check "a press on Pick a folder" press 140 220
if opens "the folder dialog opens"; then
  check "and is drawn" wait_for window_settled dialog_window portal-dialog-left-open
  dialog_process=$(dialog_processes)
  check "by a process of the program's own file that the window's process started" \
    test -n "$dialog_process"
  # Without a window manager the dialog lies over the window until the window is raised.
  check "the window is raised" bounded xdotool windowraise "$window"
fi
check "the page's close button ends the program" click_until "$window" 856 22 ended
code=$(exit_code_of "$pid")
check "with exit code 0, got $code" test "$code" -eq 0
check "the dialog closes" wait_for no_dialog
dialog_process_ended() { [[ -z $(dialog_processes) ]]; }
check "and its process ends" wait_for dialog_process_ended
check "the program wrote no warning" no_warning "$work/portal.log"

echo "== through the portal, a dialog that the window manager closes as it opens answers null"
openbox --sm-disable >/dev/null 2>&1 &
window_manager=$!
start_test_page "$work/portal-closed.log" GTK_USE_PORTAL=1
managed() { property_shows "$window" WM_STATE 'window state: Normal'; }
check "a window manager manages the window" wait_for managed
check "a press on Pick a folder" press 140 220
if opens "the folder dialog opens"; then
  # Alt+F4 is the window manager's: it asks the window with the focus to close.
  check "the dialog gets the focus" focus "$dialog"
  check "Alt+F4" send_key alt+F4
  check "the window manager closes it" wait_for no_dialog
  check "pick_folder answers null" wait_for answered 8 portal-closed
fi

echo "== the launched product is a process that the portal serves"
check "the page's launch button ends the program" click_until "$window" 750 220 ended
code=$(exit_code_of "$pid")
check "with exit code 0, got $code" test "$code" -eq 0
launched() { [[ -f $home/product/launched ]]; }
check "the product starts" wait_for launched
record=$(cat "$home/product/launched" 2>/dev/null || true)
check "with --autostart=on, served by the portal, got '$record' $(cat "$home/product/portal.err" 2>/dev/null)" \
  test "$record" = "--autostart=on served"
check "the program wrote no warning" no_warning "$work/portal-closed.log"

echo "== without the portal, GTK's own dialog destroyed as it opens answers null"
kill "$window_manager"
start_test_page "$work/own-dialog.log"
check "a press on Pick a folder" press 140 220
if opens "the folder dialog opens"; then
  # Another client destroys the dialog's window: GTK gives no response for that.
  check "another client destroys it" bounded xdotool windowclose "$dialog"
  check "pick_folder answers null" wait_for answered 8 own-destroyed
fi
check "a press on Pick in /usr/share" press 380 220
if opens "the folder dialog opens again"; then
  check "drawn by the dialog process" window_of "$dialog" kesselgrint-folder-dialog
  check "in the dark theme" property_shows "$dialog" _GTK_THEME_VARIANT '"dark"'
  check "and shows its start folder" wait_for window_settled dialog_window own-dialog-start-folder
  check "Return closes the dialog" key_until_closed dialog_window Return
  check "pick_folder answers /usr/share/KesselGrint" wait_for answered 9 own-chosen
fi
check "the page's close button ends the program" click_until "$window" 856 22 ended
code=$(exit_code_of "$pid")
check "with exit code 0, got $code" test "$code" -eq 0
check "the program wrote no warning" no_warning "$work/own-dialog.log"

echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed: folder dialog test ($failures failed checks)"
exit $((failures > 0))
