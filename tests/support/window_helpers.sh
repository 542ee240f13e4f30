# Helpers for tests that drive the program's window under Xvfb with xdotool and read it from
# screenshots. Source it; `shots` names the folder that receives the screenshots. Every wait is
# for a state (a window mapped, moved or gone, a screen drawn), polled until a generous deadline.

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

setup_window() { xdotool search --name '^KesselGrint Setup$' | head -1; }
geometry() {  # sets X Y W H of the setup window
  eval "$(xdotool getwindowgeometry --shell "$1")"
  X=$X Y=$Y W=$WIDTH H=$HEIGHT
}
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
shot() { import -window root "$shots/$1.png"; }
# The colour of one screen pixel as #rrggbb.
pixel() {
  local hex
  hex=$(convert "$shots/$1.png" -format "%[hex:p{$2,$3}]" info:)
  echo "#${hex:0:6}" | tr 'A-F' 'a-f'
}
pixel_is() { [[ "$(pixel "$1" "$2" "$3")" == "$4" ]]; }
# Whether the window looks as it did at the last call for the same <name>: kept as <name>.png.
window_settled() {  # window_settled <window> <name>
  local previous=$shots/$2.previous.png
  import -window "$1" "$shots/$2.png" 2>/dev/null || return 1
  if [[ -f $previous ]] && compare -metric AE "$previous" "$shots/$2.png" null: 2>/dev/null; then
    rm -f "$previous"
    return 0
  fi
  cp "$shots/$2.png" "$previous"
  return 1
}
# Gives a window the input focus; a window just mapped may refuse it for a moment.
focus() {
  local try
  for try in $(seq 50); do
    xdotool windowactivate --sync "$1" 2>/dev/null && return 0
    xdotool windowfocus --sync "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# Clicks at <x>,<y> in the window until the state command succeeds, for up to 60 s. A click
# the window has not acted on within 5 s (it may not have been ready for it) is repeated.
click_until() {  # click_until <window> <x> <y> <state command>
  local window=$1 x=$2 y=$3 state=$4 deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    "$state" >/dev/null 2>&1 && return 0
    geometry "$window" 2>/dev/null
    xdotool mousemove $((X + x)) $((Y + y)) click 1
    wait_up_to 5 "$state" && return 0
  done
  return 1
}
# Sends the key to the window <find window> names until it names none, for up to 60 s. A send
# that fails (the window not viewable yet, or gone: an X error) or is not acted on within 5 s is
# repeated.
key_until_closed() {  # key_until_closed <find window> <key>
  local find=$1 key=$2 deadline=$((SECONDS + 60)) window
  gone() { [[ -z "$("$find")" ]]; }
  while ((SECONDS < deadline)); do
    window=$("$find")
    [[ -n $window ]] || return 0
    if is_viewable "$window" && focus "$window" &&
      xdotool key --window "$window" "$key" 2>/dev/null; then
      wait_up_to 5 gone && return 0
    else
      sleep 0.1
    fi
  done
  return 1
}
# Drags the window by <dx>,<dy> from <x>,<y> inside it: presses there and moves the pointer to
# the goal until the window has followed it, for up to 60 s, then releases.
drag_by() {  # drag_by <window> <x> <y> <dx> <dy>
  local window=$1 dx=$4 dy=$5 goal_x goal_y want code=0
  geometry "$window"
  goal_x=$((X + $2 + dx)) goal_y=$((Y + $3 + dy)) want="$((X + dx)),$((Y + dy))"
  xdotool mousemove $((X + $2)) $((Y + $3)) mousedown 1
  followed() {
    geometry "$window"
    [[ "$X,$Y" == "$want" ]] && return 0
    xdotool mousemove $((goal_x - 1)) $((goal_y - 1)) mousemove "$goal_x" "$goal_y"
    return 1
  }
  wait_for followed || code=1
  xdotool mouseup 1
  return $code
}
is_running() { kill -0 "$1" 2>/dev/null; }
exit_code_of() { local code=0; wait "$1" || code=$?; echo "$code"; }
