# Times the fresh install end to end against the sum of its parts. Sourced by tests/e2e/run.sh
# ("benchmark" mode) inside its namespaces, with the release server and Xvfb running; the first
# argument left is the number of rounds (default 5). Prints the median of each time, in seconds.
#
#   start to page     from starting the program to its page drawn (the Install button there)
#   Install to done   from pressing Install to the done screen drawn
#   start to done     the two together, the whole fresh install as a user waits for it
#   parts             what the install does, done alone: curl fetching the manifest and the
#                     installer over one connection, minisign -V, the fake installer run
#
# The screen is watched by screenshots, each taking a few tens of milliseconds: the times shown
# are that much late. Benchmarks measure; they do not pass or fail.

rounds=${1:-5}
bench=$work/bench
mkdir -p "$bench"
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One screen pixel, as #rrggbb, from a fresh screenshot.
screen_pixel() {
  bounded import -window root -crop "1x1+$1+$2" "$bench/pixel.png"
  echo "#$(convert "$bench/pixel.png" -format '%[hex:p{0,0}]' info: | cut -c1-6 | tr 'A-F' 'a-f')"
}
# The Install button is drawn; the done screen's mark is drawn where the installing screen has
# only background.
install_button_drawn() { [[ "$(screen_pixel $((X + 500)) $((Y + 470)))" == "#ffd84a" ]]; }
done_mark_drawn() { [[ "$(screen_pixel $((X + 600)) $((Y + 184)))" != "#0b0f0a" ]]; }
# Polls without pause until the command succeeds, for up to 60 s.
spin_until() {
  local deadline=$((SECONDS + 60))
  until "$@"; do ((SECONDS < deadline)) || return 1; done
}

publish "/downloads/$installer_name"
installed=$bench/installed
for round in $(seq "$rounds"); do
  rm -rf "$home" "/tmp/kesselgrint-$(id -u)" "$bench/folder"
  start=$(now)
  start_setup
  spin_until install_button_drawn
  page=$(now)
  click_at $((X + 620)) $((Y + 472))
  pressed=$(now)
  spin_until done_mark_drawn
  finished=$(now)
  close_window
  wait "$setup_pid" || true

  t0=$(now)
  curl -sS -o "$bench/manifest.json" https://kesselgrint.app/desktop/latest.json \
    -o "$bench/installer.exe" "https://kesselgrint.app/downloads/$installer_name"
  t1=$(now)
  minisign -V -q -p "$source_dir/tests/keys/test-minisign.pub" -m "$bench/installer.exe" \
    -x "$release_site/downloads/$installer_name.minisig"
  t2=$(now)
  chmod +x "$bench/installer.exe"
  HOME=$home "$bench/installer.exe" /S "/D=$bench/folder"
  t3=$(now)

  echo "$(elapsed "$start" "$page") $(elapsed "$pressed" "$finished")" \
    "$(elapsed "$start" "$finished") $(elapsed "$t0" "$t1") $(elapsed "$t1" "$t2")" \
    "$(elapsed "$t2" "$t3") $(elapsed "$t0" "$t3")" >>"$installed"
  echo "round $round: $(tail -1 "$installed")"
done

column_median() { awk -v c="$1" '{ print $c }' "$installed" | median; }
printf '%-28s %s\n' "median of $rounds rounds" seconds
names=("start to page" "Install to done" "start to done" "parts: curl" "parts: minisign -V" \
  "parts: fake installer" "parts together")
for i in "${!names[@]}"; do
  printf '%-28s %s\n' "${names[$i]}" "$(column_median $((i + 1)))"
done
printf '%-28s %s\n' "start to done - parts" \
  "$(awk -v a="$(column_median 3)" -v b="$(column_median 7)" 'BEGIN { printf "%.3f", a - b }')"
