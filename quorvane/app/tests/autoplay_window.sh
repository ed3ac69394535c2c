#!/usr/bin/env bash
# One hole of automatic play in a real window (run under xvfb-run): the game
# must exit 0, print its scores as the last line and leave the pictures of
# the tee, the flight and the scorecard as PNG files in the shots folder.
# Usage: autoplay_window.sh GAME COURSE OUTPUT
set -euo pipefail
game=$1
course=$2
out=$3
# A home of its own: the saved round goes there, not into the user's folder.
. "$(dirname "$0")/window_session.sh"
shots="$out/shots"
game_out="$out/out"

QUORVANE_WINDOW=480x270 start_game "$game" --course "$course" --autoplay 1 --seed 1 --port 0 --shots-dir "$shots"
wait_end "la partie automatique ne finit pas"
[ "$code" -eq 0 ] || fail "autoplay : code de sortie $code"
last=$(tail -n 1 "$game_out")
case "$last" in
  "SCORES Joueur 1=[Some("*"), None, None]") ;;
  *) fail "autoplay : dernière ligne « $last »" ;;
esac
png_ok() {
  # A PNG signature and more than a few kilobytes of picture.
  [ -f "$1" ] || return 1
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 1
  [ "$(wc -c <"$1")" -gt 4000 ]
}
png_ok "$shots/000_trou1_depart_j1.png" || fail "autoplay : pas d'image du départ"
png_ok "$shots/001_trou1_coup1_vol.png" || fail "autoplay : pas d'image du vol"
card=$(ls "$shots" | grep '_carte_de_score\.png$' || true)
[ -n "$card" ] || fail "autoplay : pas d'image de la carte de score"
png_ok "$shots/$card" || fail "autoplay : image de la carte de score illisible"
echo "autoplay: ok ($(ls "$shots" | wc -l) pictures)"
