# Sourced by the real-window tests: a fresh home in the output folder, the
# game started in a real window on the virtual X server, screenshots, keys
# sent one at a time, and the checks of a clean end.
# Set `out` first; then `start_game ARGS…`, `wait_window`, `key`, `shot`,
# `fail`, `wait_exit`.
rm -rf "$out"
mkdir -p "$out/home"
export HOME="$out/home"
unset APPDATA || true
export SDL_AUDIODRIVER=dummy

shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$1.png"; }
fail() {
  echo "ÉCHEC : $1"
  shot echec || true
  kill "$pid" 2>/dev/null || true
  echo "--- journal ---"
  cat "$out/game.log"
  exit 1
}

start_game() {
  "$@" > "$out/game.log" 2>&1 &
  pid=$!
}

# The game's window, focused, and a few seconds for its first frames.
wait_window() {
  local win=""
  for _ in $(seq 1 150); do
    win=$(xdotool search --name "Quorvane" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.2
  done
  if [ -z "$win" ]; then
    # Whether the virtual X server still answers tells a game that could
    # not open its window from a server that went away.
    xdotool getdisplaygeometry >/dev/null 2>&1 \
      && fail "pas de fenêtre (le serveur X $DISPLAY répond)" \
      || fail "pas de fenêtre (le serveur X $DISPLAY ne répond plus)"
  fi
  xdotool windowfocus --sync "$win" || true
  sleep "${1:-4}"
}

# One key at a time: a software GPU draws a few frames a second, and two
# presses of one key within a frame count once.
key() {
  xdotool key "$1"
  sleep 1.5
}

# The game has ended by itself with code 0 and logged no error.
wait_exit() {
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "le jeu ne s'est pas fermé"
  wait "$pid" || fail "code de sortie non nul"
  grep -qi "erreur\|rendu impossible" "$out/game.log" && fail "erreur dans le journal"
  return 0
}
