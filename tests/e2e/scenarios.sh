# The end-to-end scenarios, run by run.sh inside its namespaces. Each screen read is kept as
# <number>-<scenario>-<screen>.png (with the text read from it in .txt) in the screenshots folder.

rm -rf "$shots"
mkdir -p "$shots"

readonly temp_folder=/tmp/kesselgrint-$(id -u)
readonly staged_installer=$temp_folder/$installer_name
readonly default_folder=$home/.local/share/KesselGrint
readonly beside_league=/media/Games/KesselGrint
readonly shortcut=$home/Desktop/KesselGrint.lnk
readonly installed_folder_value=$home/.config/kesselgrint/registry/HKEY_CURRENT_USER/Software/KesselGrint/KesselGrint/@
readonly download_size=$(size_text "$(stat -c %s "$installer")")

# The Riot Client's list of games names League of Legends on the second drive.
mkdir -p "$program_data/Riot Games" "/media/Games/League of Legends"
printf '{"associated_client":{"%s":"%s"}}' "/media/Games/League of Legends/" \
  "/media/Games/Riot Client/RiotClientServices.exe" >"$program_data/Riot Games/RiotClientInstalls.json"

# A user who has never installed KesselGrint, and the release as published.
new_user() {
  rm -rf "$home" "$temp_folder" "$installer_log"
  answer_manifest none
  publish "/downloads/$installer_name"
}

# The program left its window with code 0 and nothing of it runs any more.
setup_exits_with_0() {
  check "the setup ends" wait_for setup_ended
  local code
  code=$(exit_code_of "$setup_pid")
  check "with exit code 0, got $code" test "$code" -eq 0
  check "no process of the setup is left" wait_for setup_processes_gone
}

installer_arguments_were() {  # <folder>
  [[ "$(cat "$installer_log")" == "$(printf '%s\n' "$staged_installer" /S "/D=$1")" ]]
}
# What the install left in its temporary folder besides its lock file and the web view's data.
temp_leftovers() {
  find "$temp_folder" -mindepth 1 -maxdepth 1 \
    ! -name KesselGrint_install.lock ! -name KesselGrintSetup -printf '%f\n'
}
nothing_left_in_temp() { [[ -z "$(temp_leftovers)" ]]; }
launched_with() {  # <folder> <argument>
  [[ "$(cat "$1/launched.txt" 2>/dev/null)" == "$(printf '%s\n' "$1" "$2")" ]]
}

# Whether the box left of the label <label> on the screenshot <name> is filled yellow (ticked).
box_ticked() { find_text "$1" "$2" && pixel_is "$1" $((left - 29)) $(((top + bottom) / 2)) "#ffd84a"; }
box_cleared() { find_text "$1" "$2" && ! box_ticked "$1" "$2"; }

echo "== fresh install: both proposals, progress, done, launch"
new_user
start_setup
check "the window is 880x560, got ${W}x${H}" test "$W$H" = 880560
check "centred in the 1280x1024 screen, at $X,$Y" test "$X,$Y" = 200,232
check "the welcome screen" await_screen 01-fresh-welcome "Install KesselGrint"
check "proposes $default_folder" screen_shows 01-fresh-welcome "$default_folder"
check "with its free space: $(free_space_line "$default_folder")" \
  screen_shows 01-fresh-welcome "$(free_space_line "$default_folder")"
check "offers the system drive" screen_shows 01-fresh-welcome "drive (/tmp)"
check "offers the folder next to League" screen_shows 01-fresh-welcome "Next to League of Legends (/media)"
press 01-fresh-welcome "Next to League of Legends"
check "next to League: $beside_league" await_screen 02-fresh-welcome-next-to-league "$beside_league"
check "with its free space: $(free_space_line "$beside_league")" \
  screen_shows 02-fresh-welcome-next-to-league "$(free_space_line "$beside_league")"
# The download stops halfway until the installing screen has been read.
publish "/gated/downloads/$installer_name"
hold_download
press 02-fresh-welcome-next-to-league "Install"
check "the installing screen counts the download" \
  await_screen 03-fresh-downloading "/ $download_size" moving
check "headed Installing" screen_shows 03-fresh-downloading "Installing..."
let_download_finish
check "the done screen" await_screen 04-fresh-done "KesselGrint is ready!"
check "the installer ran with /S and /D=$beside_league" installer_arguments_were "$beside_league"
check "kesselgrint.exe exists" test -f "$beside_league/kesselgrint.exe"
check "the installer recorded its folder for the next start" test -f "$installed_folder_value"
check "the Desktop shortcut stays" test -f "$shortcut"
check "nothing is left in the temporary folder: $(temp_leftovers)" nothing_left_in_temp
press 04-fresh-done "Launch KesselGrint"
setup_exits_with_0
check "KesselGrint started in its folder with --autostart=on" \
  wait_for launched_with "$beside_league" --autostart=on

echo "== update: the second start finds the installation"
rm -f "$installer_log" "$beside_league/launched.txt"
# KesselGrint itself is running: the update stops it first.
mkdir -p "$work/running"
cp /bin/sleep "$work/running/kesselgrint.exe"
"$work/running/kesselgrint.exe" 600 &
product_pid=$!
start_setup
check "the update screen" await_screen 05-update-welcome "Update KesselGrint"
check "shows the installed folder" screen_shows 05-update-welcome "$beside_league"
check "as the current installation" screen_shows 05-update-welcome "Current installation"
check "offers no shortcut" bash -c "! grep -qF 'desktop shortcut' '$shots/05-update-welcome.txt'"
hold_download
press 05-update-welcome "Update"
check "the updating screen counts the download" \
  await_screen 06-update-progress "/ $download_size" moving
check "headed Updating" screen_shows 06-update-progress "Updating..."
let_download_finish
check "the done screen" await_screen 07-update-done "KesselGrint is ready!"
check "the installer ran again with /D=$beside_league" installer_arguments_were "$beside_league"
product_stopped() { [[ ! -e /proc/$product_pid || "$(ps -o stat= -p "$product_pid")" == Z* ]]; }
check "the running KesselGrint was stopped" product_stopped
if product_stopped; then
  code=$(exit_code_of "$product_pid")
  check "by SIGKILL (exit code 137), got $code" test "$code" -eq 137
else
  kill "$product_pid"
fi
press 07-update-done "Close"
setup_exits_with_0
check "Close launches nothing" test ! -e "$beside_league/launched.txt"

echo "== both boxes cleared: no Desktop shortcut, no autostart"
new_user
start_setup
check "the welcome screen" await_screen 08-no-shortcut-welcome "Create a desktop shortcut"
check "the shortcut box starts ticked" box_ticked 08-no-shortcut-welcome "Create a desktop shortcut"
check "the autostart box starts ticked" box_ticked 08-no-shortcut-welcome "Start KesselGrint with Windows"
press 08-no-shortcut-welcome "Create a desktop shortcut"
press 08-no-shortcut-welcome "Start KesselGrint with Windows"
check "the boxes change" await_screen 09-no-shortcut-boxes-cleared "Create a desktop shortcut"
check "the shortcut box shows cleared" box_cleared 09-no-shortcut-boxes-cleared "Create a desktop shortcut"
check "the autostart box shows cleared" box_cleared 09-no-shortcut-boxes-cleared "Start KesselGrint with Windows"
press 09-no-shortcut-boxes-cleared "Install"
check "the done screen" await_screen 10-no-shortcut-done "KesselGrint is ready!"
check "the installer ran with /D=$default_folder" installer_arguments_were "$default_folder"
check "kesselgrint.exe exists" test -f "$default_folder/kesselgrint.exe"
check "the shortcut the installer made is removed" test ! -e "$shortcut"
press 10-no-shortcut-done "Launch KesselGrint"
setup_exits_with_0
check "KesselGrint started with --autostart=off" \
  wait_for launched_with "$default_folder" --autostart=off

echo "== the manifest answers 503: error screen, Try again"
new_user
answer_manifest 503
start_setup
check "the welcome screen" await_screen 11-unreachable-welcome "Next to League of Legends"
press 11-unreachable-welcome "Next to League of Legends"
check "next to League chosen" await_screen 12-unreachable-folder-chosen "$beside_league"
press 12-unreachable-folder-chosen "Install"
check "the error screen" await_screen 13-unreachable-error "Installation failed"
check "says the site is unreachable" \
  screen_shows 13-unreachable-error "Couldn't reach kesselgrint.app - check your internet connection"
check "the manifest was asked for" grep -q '"path": "/desktop/latest.json"' "$work/requests.log"
check "no installer ran" test ! -e "$installer_log"
press 13-unreachable-error "Try again"
check "Try again returns to the welcome screen" await_screen 14-unreachable-try-again "Install KesselGrint"
check "with the same folder" screen_shows 14-unreachable-try-again "$beside_league"
check "the close button is pressed" close_window
setup_exits_with_0

echo "== a tampered installer is refused"
new_user
publish "/tampered/$installer_name"
start_setup
check "the welcome screen" await_screen 15-tampered-welcome "Install KesselGrint"
press 15-tampered-welcome "Install"
check "the error screen" await_screen 16-tampered-error "Installation failed"
check "says the download is damaged" \
  screen_shows 16-tampered-error "The download is damaged or was not signed by KesselGrint"
check "no installer ran" test ! -e "$installer_log"
check "nothing was installed" test ! -e "$default_folder/kesselgrint.exe"
check "nothing is left in the temporary folder: $(temp_leftovers)" nothing_left_in_temp
check "the close button is pressed" close_window
setup_exits_with_0

echo "== without internet: kesselgrint.app does not resolve"
new_user
printf '127.0.0.1 localhost\n::1 localhost\n' >"$work/hosts-offline"
mount --bind "$work/hosts-offline" /etc/hosts
start_setup
check "the welcome screen" await_screen 17-offline-welcome "Install KesselGrint"
press 17-offline-welcome "Install"
check "the error screen" await_screen 18-offline-error "Installation failed"
check "says the site is unreachable" \
  screen_shows 18-offline-error "Couldn't reach kesselgrint.app - check your internet connection"
check "the close button is pressed" close_window
setup_exits_with_0
umount /etc/hosts

echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed: end-to-end test ($failures failed checks)"
exit $((failures > 0))
