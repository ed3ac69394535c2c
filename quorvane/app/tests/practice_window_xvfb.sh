#!/usr/bin/env bash
# The practice range as a person meets it: the game on the range in a real
# window on a virtual X server, real launch-monitor shots sent over TCP to its
# Open Connect port, the practice keys pressed with xdotool (F2 export, Delete
# clear, F flag), then Escape to the menu and quitting. Screenshots of each
# stage land in the output folder; the exports folder must hold the shots.
# Usage: practice_window_xvfb.sh <game> <output folder>
set -euo pipefail
game=$1
out=$2
. "$(dirname "$0")/window_session.sh"
# The launch-monitor port: the game's own, picked by the system (other tests
# and programs share the machine).
start_game "$game" --range --port 0 --graphics low
wait_window 5
wait_port
shot 1-practice

lm_shot 1 118 16.5 1.5 7000 2.5
lm_shot 2 121 15.8 -2.0 6600 -4.0
lm_shot 3 115 17.2 0.5 7300 6.0
shot 2-coups

# Export (F2) once the third ball has come to rest: an export made while it
# still rolls has two lines and is made again.
csv_file() {
  csv=$(ls "$HOME/.config/quorvane/exports/"*.csv 2>/dev/null | head -1 || true)
  [ -n "$csv" ]
}
rows=0
start=$SECONDS
while :; do
  key F2
  wait_for --frames 100 "aucun export CSV" csv_file || fail "aucun export CSV"
  rows=$(($(wc -l < "$csv") - 1))
  [ "$rows" -ge 3 ] && break
  [ $((SECONDS - start)) -ge "$patience" ] && break
  rm -f "$csv"
  wait_frames 20
done
shot 3-export
[ "$rows" -eq 3 ] || fail "l'export compte $rows coups au lieu de 3"
key Delete  # clear the session
key F2      # nothing left to export: no second file
[ "$(ls "$HOME/.config/quorvane/exports/" | wc -l)" -eq 1 ] || fail "un export après « Effacer »"
key f       # the flag at the free distance, on a green
shot 4-drapeau
key Escape  # back to the menu
shot 5-menu
key Escape  # the quit dialog
key Return  # quit

wait_exit
grep -q "export CSV : " "$out/game.log" || fail "l'export n'est pas au journal"
echo "1 passed, 0 failed"
