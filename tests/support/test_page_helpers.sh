# Reading the test page (tests/fixtures/page) in its window, for the window tests that source
# window_helpers.sh first and set window and its place (X, Y).

# The middle of the page's check square <n> (0 to 7).
square() { echo $((X + 40 + $1 * 60 + 20)) $((Y + 120)); }
# Whether every check square shows an outcome (green passed, red failed), in the shot "checks".
all_checks_done() {
  shot checks
  local colour
  for i in 0 1 2 3 4 5 6 7; do
    colour=$(pixel checks $(square "$i"))
    [[ $colour == "#00c000" || $colour == "#c00000" ]] || return 1
  done
}
# Presses the page's button at <x>,<y> in the window.
press() {  # press <x> <y>
  geometry "$window" && click_at $((X + $1)) $((Y + $2))
}
answered() {  # answered <square> <shot>: the square shows a passed check
  shot "$2"
  pixel_is "$2" $(square "$1") "#00c000"
}
dialog_window() { find_window --onlyvisible --name '^Choose where to install KesselGrint$'; }
found_dialog() { dialog=$(dialog_window); }
