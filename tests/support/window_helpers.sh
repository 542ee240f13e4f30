# Helpers for tests that drive the program's window under Xvfb with xdotool and read it from
# screenshots. Source it; `shots` names the folder that receives the screenshots.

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

# Waits up to 30 s for the command to succeed.
wait_for() {
  for _ in $(seq 300); do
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
shot() { import -window root "$shots/$1.png"; }
# The colour of one screen pixel as #rrggbb.
pixel() {
  local hex
  hex=$(convert "$shots/$1.png" -format "%[hex:p{$2,$3}]" info:)
  echo "#${hex:0:6}" | tr 'A-F' 'a-f'
}
pixel_is() { [[ "$(pixel "$1" "$2" "$3")" == "$4" ]]; }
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
is_running() { kill -0 "$1" 2>/dev/null; }
exit_code_of() { local code=0; wait "$1" || code=$?; echo "$code"; }
