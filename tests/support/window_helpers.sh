# Helpers for tests that drive the program's window under Xvfb with xdotool and read it from
# screenshots. Source it; `shots` names the folder that receives the screenshots. Every wait is
# for a state (a window mapped, moved or gone, a screen drawn), polled until a generous deadline.
# Every X client runs with a time bound of its own, so no call can hold a wait past its deadline
# for longer than that bound; and every key and button pressed is released again.

failures=0
check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# Runs a command that could block (an X client, a child process) for at most `call_limit`
# seconds; one that has not ended 5 s after being asked to is killed.
call_limit=30
bounded() { timeout -k 5 "$call_limit" "$@"; }

# Polls the command until it succeeds, for up to 60 s.
wait_for() {
  local deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}
# Polls the command until it succeeds, for up to <seconds>.
wait_up_to() {  # wait_up_to <seconds> <command...>
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Prints the first window `xdotool search <options...>` finds. Exits with 1 when it finds none,
# and with 2 when the search has failed for 10 s: a window that goes away while xdotool reads it
# ends xdotool with an X error (BadWindow), and the search is then made again.
find_window() {
  local deadline=$((SECONDS + 10)) output code
  while ((SECONDS < deadline)); do
    code=0
    output=$(bounded xdotool search "$@" 2>&1) || code=$?
    if ((code == 0)) && ! grep -qv '^[0-9]\+$' <<<"$output"; then
      head -1 <<<"$output"
      return 0
    fi
    if ((code == 1)) && [[ -z $output ]]; then return 1; fi
  done
  return 2
}
# Whether <find window> names no window (rather than failing to search).
names_none() { local code=0; "$1" >/dev/null || code=$?; ((code == 1)); }

setup_window() { find_window --name '^KesselGrint Setup$'; }
geometry() {  # sets X Y W H of the window
  local shell
  shell=$(bounded xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return 1
  eval "$shell"
  X=$X Y=$Y W=$WIDTH H=$HEIGHT
}
# Finds the window <find window> names and reads where it is: sets `window` and X Y W H. A
# window that goes away between the two is looked for again at the next call.
window_found() { window=$("$1") && geometry "$window"; }
is_viewable() {
  local info
  info=$(bounded xwininfo -id "$1" 2>/dev/null) && [[ $info == *"Map State: IsViewable"* ]]
}
# Whether the window's property <name>, as xprop prints it, holds the text.
property_shows() {  # property_shows <window> <name> <text>
  local value
  value=$(bounded xprop -id "$1" "$2") && [[ $value == *"$3"* ]]
}
shot() { bounded import -window root "$shots/$1.png"; }
# The colour of one screen pixel as #rrggbb.
pixel() {
  local hex
  hex=$(convert "$shots/$1.png" -format "%[hex:p{$2,$3}]" info:)
  echo "#${hex:0:6}" | tr 'A-F' 'a-f'
}
pixel_is() { [[ "$(pixel "$1" "$2" "$3")" == "$4" ]]; }
# Prints the window's place on the screen as an ImageMagick geometry (WxH+X+Y); fails when the
# window is gone or not viewable.
viewable_box() {
  local info
  info=$(bounded xwininfo -id "$1" 2>/dev/null) || return 1
  awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
       /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } /Map State: IsViewable/ { shown = 1 }
       END { if (!shown) exit 1; printf "%dx%d+%d+%d\n", w, h, x, y }' <<<"$info"
}
# A screenshot of the window, kept as <name>.png: the screen cut to the window's place, taken
# while the window stays viewable in that place. (import -window <id> would ask for a click to
# choose a window when the id names none any more, and wait for it.)
window_shot() {  # window_shot <window> <name>
  local box
  box=$(viewable_box "$1") &&
    bounded import -window root -crop "$box" +repage "$shots/$2.png" &&
    [[ "$(viewable_box "$1")" == "$box" ]]
}
# Whether the window <find window> names looks as it did at the last call for the same <name>:
# kept as <name>.png.
window_settled() {  # window_settled <find window> <name>
  local window previous=$shots/$2.previous.png
  window=$("$1") && window_shot "$window" "$2" || return 1
  if [[ -f $previous ]] && compare -metric AE "$previous" "$shots/$2.png" null: 2>/dev/null; then
    rm -f "$previous"
    return 0
  fi
  cp "$shots/$2.png" "$previous"
  return 1
}
# Gives a window the input focus, for up to 10 s: a window just mapped may refuse it for a moment.
focus() {
  local deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    bounded xdotool windowactivate --sync "$1" 2>/dev/null && return 0
    bounded xdotool windowfocus --sync "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Whether every key and mouse button pressed through XTEST, as xdotool presses them, is up.
inputs_up() {
  local state
  state=$(bounded xinput query-state 'Virtual core XTEST keyboard' &&
    bounded xinput query-state 'Virtual core XTEST pointer') || return 1
  [[ $state != *=down* ]]
}
# Makes sure nothing is left down after a press: a key or button that is (its sender failed or
# was killed between press and release) is released with the xdotool command given. Fails when
# something stays down.
released() {  # released <xdotool release command...>
  inputs_up && return 0
  bounded xdotool "$@"
  wait_up_to 5 inputs_up
}
# Presses and releases <key> through XTEST, into the window that has the input focus. No window
# is named: xdotool sends to a named window that lacks the focus with XSendEvent, and so a
# window that goes away on the press would fail the release and leave the key down.
send_key() {  # send_key <key>
  local code=0
  bounded xdotool key "$1" || code=1
  released keyup "$1" || code=1
  return $code
}
# Clicks button 1 at <x>,<y> on the screen.
click_at() {  # click_at <x> <y> [xdotool click options...]
  local code=0
  bounded xdotool mousemove "$1" "$2" click "${@:3}" 1 || code=1
  released mouseup 1 || code=1
  return $code
}
# Clicks at <x>,<y> in the window until the state command succeeds, for up to 60 s. A click
# the window has not acted on within 5 s (it may not have been ready for it) is repeated; while
# the window's place cannot be read, nothing is clicked.
click_until() {  # click_until <window> <x> <y> <state command>
  local window=$1 x=$2 y=$3 state=$4 deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    "$state" >/dev/null 2>&1 && return 0
    if geometry "$window"; then
      click_at $((X + x)) $((Y + y)) || return 1
    fi
    wait_up_to 5 "$state" && return 0
  done
  return 1
}
# Sends the key to the window <find window> names until it names none, for up to 60 s. The
# window gets the input focus first; a window not viewable or focused yet, or a key it has not
# acted on within 5 s, gets another try. Fails when a key cannot be sent or stays down, and when
# the window went away before any key was sent to it.
key_until_closed() {  # key_until_closed <find window> <key>
  local find=$1 key=$2 deadline=$((SECONDS + 60)) window code sent=0
  while ((SECONDS < deadline)); do
    code=0
    window=$("$find") || code=$?
    if ((code == 1)); then
      ((sent))
      return
    fi
    if ((code == 0)) && is_viewable "$window" && focus "$window"; then
      send_key "$key" || return 1
      sent=1
      wait_up_to 5 names_none "$find" && return 0
    else
      sleep 0.1
    fi
  done
  return 1
}
# Drags the window by <dx>,<dy> from <x>,<y> inside it: presses there and moves the pointer to
# the goal until the window has followed it, for up to 60 s, then releases. Leaves X Y W H at
# the window's last place read.
drag_by() {  # drag_by <window> <x> <y> <dx> <dy>
  local window=$1 dx=$4 dy=$5 goal_x goal_y want code=0
  geometry "$window" || return 1
  goal_x=$((X + $2 + dx)) goal_y=$((Y + $3 + dy)) want="$((X + dx)),$((Y + dy))"
  followed() {
    geometry "$window" && [[ "$X,$Y" == "$want" ]] && return 0
    bounded xdotool mousemove $((goal_x - 1)) $((goal_y - 1)) mousemove "$goal_x" "$goal_y"
    return 1
  }
  bounded xdotool mousemove $((X + $2)) $((Y + $3)) mousedown 1 && wait_for followed || code=1
  bounded xdotool mouseup 1 || code=1
  released mouseup 1 || code=1
  return $code
}
is_running() { kill -0 "$1" 2>/dev/null; }
exit_code_of() { local code=0; wait "$1" || code=$?; echo "$code"; }
# Ends the shell's background jobs: SIGTERM, and SIGKILL for those still there after 10 s.
stop_jobs() {
  local pids
  pids=$(jobs -p)
  [[ -n $pids ]] || return 0
  # shellcheck disable=SC2086
  {
    kill $pids
    wait_up_to 10 none_running $pids || kill -KILL $pids
    wait $pids
  } 2>/dev/null || true
}
none_running() {  # none_running <pid...>
  local pid
  for pid; do
    ! is_running "$pid" || return 1
  done
}
all_running() {  # all_running <pid...>
  local pid
  for pid; do
    is_running "$pid" || return 1
  done
}
# A fresh folder (mode 0711) that the user a command prefix runs as (none: this user) can pass
# through, made in the first of the temporary folder, /tmp, /var/tmp and /dev/shm it can reach; a
# private temporary folder (mode 0700, as mktemp -d makes it) is closed to another user. Prints its
# path; fails where there is none.
reachable_place() {  # reachable_place [<command prefix...>]
  local base place
  for base in "${TMPDIR:-/tmp}" /tmp /var/tmp /dev/shm; do
    if [[ -d $base ]] && bounded "$@" test -x "$base"; then
      place=$(mktemp -d -p "$base") && chmod 711 "$place" && echo "$place"
      return
    fi
  done
  return 1
}
