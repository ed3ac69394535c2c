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
# A port nobody listens on (other tests and programs share the machine).
port=$((20000 + $$ % 20000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done

start_game "$game" --range --port "$port" --graphics low
wait_window 5
shot 1-practice

# One Open Connect shot (ball speed in mph, angles in degrees, spin in rpm),
# sent again while the game says the ball is still moving (and when the game
# did not answer it within its frames); then the wait for its flight and the
# pause after it, as long as the software GPU needs.
send_lm_shot() {
  exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "port $port fermé"
  printf '{"DeviceID":"Banc LM","Units":"Yards","ShotNumber":%s,"APIversion":"1","BallData":{"Speed":%s,"VLA":%s,"HLA":%s,"TotalSpin":%s,"SpinAxis":%s},"ClubData":{"Speed":88},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,"LaunchMonitorIsReady":true}}' \
    "$@" >&3
  wait_frames 3
  exec 3<&- 3>&-
}
shots_logged() { grep -c "capteur : coup $1 " "$game_log" || true; }
_shot_answered() { [ "$(shots_logged "$1")" -gt "$2" ]; }
_shot_played() { grep -q "capteur : coup $1 joué" "$game_log"; }
lm_shot() {
  local n=$1 start=$SECONDS seen
  until _shot_played "$n"; do
    [ $((SECONDS - start)) -ge "$patience" ] && fail "le coup $n n'a jamais été joué (rien après $patience s)"
    seen=$(shots_logged "$n")
    send_lm_shot "$@"
    wait_for --frames 100 "le coup $n sans réponse" _shot_answered "$n" "$seen" || continue
    # Not played (the ball still moving): its flight and roll go on first.
    _shot_played "$n" || wait_frames 20
  done
}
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
