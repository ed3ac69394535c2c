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
port=$((20000 + $$ % 20000))

start_game "$game" --range --port "$port" --graphics low
wait_window 5
shot 1-practice

# One Open Connect shot (ball speed in mph, angles in degrees, spin in rpm),
# sent again while the game says the ball is still moving; then the wait for
# its flight and the pause after it, as long as the software GPU needs.
send_lm_shot() {
  exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "port $port fermé"
  printf '{"DeviceID":"Banc LM","Units":"Yards","ShotNumber":%s,"APIversion":"1","BallData":{"Speed":%s,"VLA":%s,"HLA":%s,"TotalSpin":%s,"SpinAxis":%s},"ClubData":{"Speed":88},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,"LaunchMonitorIsReady":true}}' \
    "$@" >&3
  sleep 1
  exec 3<&- 3>&-
}
lm_shot() {
  local n=$1
  for _ in $(seq 1 60); do
    local seen
    seen=$(grep -c "capteur : coup $n " "$out/game.log" || true)
    send_lm_shot "$@"
    for _ in $(seq 1 20); do
      [ "$(grep -c "capteur : coup $n " "$out/game.log" || true)" -gt "$seen" ] && break
      sleep 0.5
    done
    grep -q "capteur : coup $n joué" "$out/game.log" && return 0
    sleep 2
  done
  fail "le coup $n n'a jamais été joué"
}
lm_shot 1 118 16.5 1.5 7000 2.5
lm_shot 2 121 15.8 -2.0 6600 -4.0
lm_shot 3 115 17.2 0.5 7300 6.0
shot 2-coups

# Export (F2) once the third ball has come to rest: an export made while it
# still rolls has two lines and is made again.
rows=0
for _ in $(seq 1 30); do
  key F2
  csv=""
  for _ in $(seq 1 20); do
    csv=$(ls "$HOME/.config/quorvane/exports/"*.csv 2>/dev/null | head -1 || true)
    [ -n "$csv" ] && break
    sleep 0.5
  done
  [ -n "$csv" ] || fail "aucun export CSV"
  rows=$(($(wc -l < "$csv") - 1))
  [ "$rows" -ge 3 ] && break
  rm -f "$csv"
  sleep 2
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
