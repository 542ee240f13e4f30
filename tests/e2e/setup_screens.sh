# Starting KesselGrint Setup as a new user would, and reading and pressing what its window
# shows. Source it after window_helpers.sh; needs `program`, `work` and `shots`.

readonly home=/tmp/home program_data=/tmp/ProgramData
readonly installer_log=$work/installer-arguments
readonly screen_text=$(dirname "${BASH_SOURCE[0]}")/screen_text.py

# Starts the program with only a home, a display and the Windows ProgramData folder set (and
# the fake installer's log), and waits for its window: sets setup_pid, window, X Y W H.
start_setup() {
  mkdir -p "$home"
  # The pointer stays off the window, so no hover effect changes what the screens show.
  if ! bounded xdotool mousemove 0 0; then
    echo "FAILED: the pointer does not move off the window; the test ends"
    exit 1
  fi
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
    GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 ProgramData="$program_data" \
    KG_FAKE_INSTALLER_LOG="$installer_log" "$program" >>"$work/setup.log" 2>&1 &
  setup_pid=$!
  if ! wait_for window_found setup_window; then
    echo "FAILED: the setup's window does not appear; the test ends"
    exit 1
  fi
}

# The screens' own part of the window, right of the brand panel: x y width height, and the
# same as an ImageMagick geometry.
screen_area() { echo $((X + 360)) "$Y" $((W - 360)) "$H"; }
screen_box() { echo "$((W - 360))x$H+$((X + 360))+$Y"; }

# Whether the screen read last as <name> shows the text.
screen_shows() { grep -qF -- "$2" "$shots/$1.txt"; }
# Reads the screen as <name> until it shows the text, for up to 120 s; when it never does, says
# what it read last. Screens that animate as they appear are read once they stand still; the
# installing screen may not: it is read as it moves when the third argument is "moving". A
# screen that has not stood still after 10 s (a loaded machine may repaint it) is read as it is.
await_screen() {
  local deadline=$((SECONDS + 120)) settled=$((SECONDS + 10)) previous=$work/previous-screen.png
  while ((SECONDS < deadline)); do
    shot "$1"
    # shellcheck disable=SC2046
    if [[ ${3:-} == moving ]] || ((SECONDS >= settled)) ||
      { [[ -f $previous ]] && compare -metric AE -extract "$(screen_box)" "$previous" \
        "$shots/$1.png" null: 2>/dev/null; }; then
      python3 "$screen_text" read "$shots/$1.png" $(screen_area) "$work/words-$1.json" \
        >"$shots/$1.txt"
      if screen_shows "$1" "$2"; then
        rm -f "$previous"
        return 0
      fi
    fi
    cp "$shots/$1.png" "$previous"
    sleep 0.2
  done
  rm -f "$previous"
  if [[ -s $shots/$1.txt ]]; then
    echo "  $1 never showed \"$2\"; read last:"
    sed 's/^/  | /' "$shots/$1.txt"
  else
    echo "  $1 never showed \"$2\": nothing read (the screen never stood still)"
  fi
  return 1
}
# Sets left top right bottom to the screen box of <phrase> on the screen read as <name>.
find_text() {
  local box
  box=$(python3 "$screen_text" find "$work/words-$1.json" "$2") || return 1
  read -r left top right bottom <<<"$box"
}
# Presses the words <phrase> where the screen read as <name> shows them. A scenario cannot go on
# without its press: when the words are not there, or the press fails, the test ends here.
press() {
  if ! find_text "$1" "$2"; then
    echo "FAILED: \"$2\" is not on $1; the test ends"
    exit 1
  fi
  if ! click_at $(((left + right) / 2)) $(((top + bottom) / 2)); then
    echo "FAILED: the press on \"$2\" on $1 fails; the test ends"
    exit 1
  fi
}

# The title strip's close button.
close_window() { click_at $((X + 856)) $((Y + 22)); }
setup_ended() { ! is_running "$setup_pid"; }
# No process of the setup is left, web view helpers included.
setup_processes_gone() { ! ps -eo comm= | grep -qE '^(kesselgrint-set|WebKit)'; }

# A byte count as the page writes it: "1.6 GB", "52.4 MB".
size_text() {
  awk -v b="$1" 'BEGIN {
    if (b >= 1e11) printf "%.0f GB", b / 1e9
    else if (b >= 1e9) printf "%.1f GB", b / 1e9
    else printf "%.1f MB", b / 1e6 }'
}
# The line the welcome screen shows under a proposed folder: the free space of its nearest
# existing folder and its "drive", the mount point that folder lies under.
free_space_line() {
  local existing=$1
  until [[ -d $existing ]]; do existing=$(dirname "$existing"); done
  local drive
  drive=$(df --output=target "$existing" | tail -1)
  echo "$(size_text "$(df -B1 --output=avail "$existing" | tail -1)") free on $drive"
}
