#!/usr/bin/env bash
# The waits of the real-window tests (window_session.sh) against a slow game
# and a stopped one. The game in a real window, first held stopped four
# seconds in every five (a machine far busier than any test run): a wait for
# its frames must still succeed. Then stopped for good (SIGSTOP) while a key
# waits to be seen: the wait must fail soon after the stall limit, with its
# French message, and the game must be gone. Last, a program that ends
# while a wait looks at what it did just before: that wait must succeed.
# Usage: window_stall_xvfb.sh <game> <source folder> <output folder>
set -euo pipefail
game=$1
src=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
echec() {
  echo "ÉCHEC : $1"
  echo "--- session ---"
  cat "$out/session.txt"
  [ -s "$out/pid" ] && kill -KILL "$(cat "$out/pid")" 2>/dev/null
  exit 1
}

set +e
QUORVANE_TEST_STALL=10 bash -c '
  set -euo pipefail
  report=$1
  out=$1/session
  . "$2/window_session.sh"
  export QUORVANE_MENU_NO3D=1
  start_game "$3" --courses "$4/assets/courses"
  echo "$pid" > "$report/pid"
  wait_window
  # Slow: stopped 4 s in every 5, longer than a frame ever takes here.
  ( while kill -STOP "$pid" 2>/dev/null; do sleep 4; kill -CONT "$pid" 2>/dev/null; sleep 1; done ) &
  throttle=$!
  first=$(frames_drawn)
  wait_frames 12
  kill "$throttle"
  wait "$throttle" 2>/dev/null || true
  kill -CONT "$pid"
  echo "lent : $(($(frames_drawn) - first)) images en $SECONDS s, attente réussie"
  # Stopped.
  kill -STOP "$pid"
  date +%s > "$report/stopped"
  key Return
  echo "la session a continué après l'"'"'arrêt du jeu"
' session "$out" "$here" "$game" "$src" > "$out/session.txt" 2>&1
code=$?
set -e
ended=$(date +%s)

grep -q "^lent : .* attente réussie" "$out/session.txt" || echec "l'attente a échoué sur un jeu lent mais qui progresse"
[ -s "$out/stopped" ] || echec "le jeu n'a pas été arrêté"
[ "$code" -eq 1 ] || echec "code de sortie $code de la session au lieu de 1"
grep -q "^ÉCHEC : le jeu ne progresse plus (.*processus suspendu" "$out/session.txt" ||
  echec "pas de message clair sur le jeu arrêté"
took=$((ended - $(cat "$out/stopped")))
# Ten seconds of stall limit and the time the failure takes to tell (a
# screenshot, the game ended): far from the 900 s of patience.
[ "$took" -le 120 ] || echec "échec $took s après l'arrêt du jeu (limite 10 s)"
pid=$(cat "$out/pid")
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && echec "le jeu arrêté tourne encore après l'échec"

# Ended between two looks of the wait (the look itself slow, as on a loaded
# machine): what it wrote before its end is found, not its end reported.
bash -c '
  set -euo pipefail
  out=$1/fin
  . "$2/window_session.sh"
  start_game bash -c "sleep 1; touch $out/fait"
  _slow_look() { local seen=1; [ -e "$out/fait" ] && seen=0; sleep 2; return $seen; }
  wait_for "rien de fait" _slow_look
  echo "fini : attente réussie"
' fin "$out" "$here" > "$out/fin.txt" 2>&1 || true
grep -q "^fini : attente réussie" "$out/fin.txt" || {
  cat "$out/fin.txt"
  echec "l'attente a échoué sur un programme qui a fini ce qu'on attendait"
}

grep "^lent :" "$out/session.txt"
grep "^ÉCHEC" "$out/session.txt"
echo "échec $took s après l'arrêt du jeu : OK"
