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
rm -rf "$out"
mkdir -p "$out/home"
export HOME="$out/home"
unset APPDATA || true
export SDL_AUDIODRIVER=dummy
port=$((20000 + $$ % 20000))

shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$1.png"; }
fail() {
  echo "ÉCHEC : $1"
  shot echec || true
  kill "$pid" 2>/dev/null || true
  echo "--- journal ---"
  cat "$out/game.log"
  exit 1
}

"$game" --range --port "$port" > "$out/game.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 1 150); do
  win=$(xdotool search --name "Quorvane" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "pas de fenêtre"
xdotool windowfocus --sync "$win" || true
sleep 5
shot 1-practice

# One Open Connect shot (ball speed in mph, angles in degrees, spin in rpm).
lm_shot() {
  local n=$1 speed=$2 vla=$3 hla=$4 spin=$5 axis=$6
  exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "port $port fermé"
  printf '{"DeviceID":"Banc LM","Units":"Yards","ShotNumber":%s,"APIversion":"1","BallData":{"Speed":%s,"VLA":%s,"HLA":%s,"TotalSpin":%s,"SpinAxis":%s},"ClubData":{"Speed":88},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,"LaunchMonitorIsReady":true}}' \
    "$n" "$speed" "$vla" "$hla" "$spin" "$axis" >&3
  sleep 1
  exec 3<&- 3>&-
  # The flight and the pause after it, in real time on a software GPU.
  sleep 12
}
lm_shot 1 118 16.5 1.5 7000 2.5
lm_shot 2 121 15.8 -2.0 6600 -4.0
lm_shot 3 115 17.2 0.5 7300 6.0
shot 2-coups

# One key at a time: a software GPU draws a few frames a second.
key() {
  xdotool key "$1"
  sleep 1.5
}
key F2  # export CSV
shot 3-export
csv=$(ls "$HOME/.config/quorvane/exports/"*.csv 2>/dev/null | head -1 || true)
[ -n "$csv" ] || fail "aucun export CSV"
rows=$(($(wc -l < "$csv") - 1))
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

for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "le jeu ne s'est pas fermé"
wait "$pid" || fail "code de sortie non nul"
grep -q "export CSV : " "$out/game.log" || fail "l'export n'est pas au journal"
grep -qi "erreur\|rendu impossible" "$out/game.log" && fail "erreur dans le journal"
echo "1 passed, 0 failed"
