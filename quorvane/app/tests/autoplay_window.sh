#!/bin/sh
# One hole of automatic play in a real window (run under xvfb-run): the game
# must exit 0, print its scores as the last line and leave the pictures of
# the tee, the flight and the scorecard as PNG files in the shots folder.
# Usage: autoplay_window.sh GAME COURSE
set -u
game=$1
course=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shots="$work/shots"

# A home of its own: the saved round goes there, not into the user's folder.
HOME="$work/home" QUORVANE_WINDOW=480x270 SDL_AUDIODRIVER=dummy \
  "$game" --course "$course" --autoplay 1 --seed 1 --port 0 --shots-dir "$shots" >"$work/out" 2>"$work/err"
code=$?
fail() {
  echo "autoplay: $*"
  echo "--- stdout"; cat "$work/out"
  echo "--- stderr"; tail -n 30 "$work/err"
  ls -l "$shots" 2>/dev/null
  exit 1
}
[ "$code" -eq 0 ] || fail "exit code $code"
last=$(tail -n 1 "$work/out")
case "$last" in
  "SCORES Joueur 1=[Some("*"), None, None]") ;;
  *) fail "last line: $last" ;;
esac
png_ok() {
  # A PNG signature and more than a few kilobytes of picture.
  [ -f "$1" ] || return 1
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 1
  [ "$(wc -c <"$1")" -gt 4000 ]
}
png_ok "$shots/000_trou1_depart_j1.png" || fail "no tee picture"
png_ok "$shots/001_trou1_coup1_vol.png" || fail "no flight picture"
card=$(ls "$shots" | grep '_carte_de_score\.png$')
[ -n "$card" ] || fail "no scorecard picture"
png_ok "$shots/$card" || fail "scorecard picture unreadable"
echo "autoplay: ok ($(ls "$shots" | wc -l) pictures)"
