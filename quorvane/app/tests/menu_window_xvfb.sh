#!/usr/bin/env bash
# The menus as a person meets them: the game in a real window on a virtual X
# server, driven by real key presses (xdotool). Home page, the wizard (the
# demo course, a second player, match play), the round, Escape back to the
# menu, and quitting through the dialog. Screenshots of each stage land in
# the output folder; the log must show the round and a clean exit.
# Usage: menu_window_xvfb.sh <game> <source folder> <output folder>
set -euo pipefail
game=$1
src=$2
out=$3
rm -rf "$out"
mkdir -p "$out/home"
export HOME="$out/home"
unset APPDATA || true
export SDL_AUDIODRIVER=dummy
export QUORVANE_MENU_NO3D=1  # the preview picture behind the menu: a software GPU flies too slowly

shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$1.png"; }
fail() {
  echo "ÉCHEC : $1"
  shot echec || true
  kill "$pid" 2>/dev/null || true
  echo "--- journal ---"
  cat "$out/game.log"
  exit 1
}

"$game" --courses "$src/assets/courses" > "$out/game.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 1 150); do
  win=$(xdotool search --name "Quorvane" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "pas de fenêtre"
xdotool windowfocus --sync "$win" || true
sleep 4
shot 1-accueil

# One key at a time: a software GPU draws a few frames a second, and two
# presses of one key within a frame count once.
key() {
  xdotool key "$1"
  sleep 1.5
}
key Return           # "Jouer une partie"
key Right            # the demo course
shot 2-parcours
key Return           # players
key Right            # a second player
shot 3-joueurs
key Return           # format
key Right            # match play
shot 4-format
key Return           # conditions
key Return           # launch
shot 5-lancer
key Return           # the round starts
sleep 6
shot 6-partie
key Escape           # back to the menu
sleep 2
shot 7-menu
key Escape           # the quit dialog
shot 8-quitter
key Return           # quit

for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "le jeu ne s'est pas fermé"
wait "$pid" || fail "code de sortie non nul"
[ -f "$HOME/.config/quorvane/config.json" ] || fail "config.json non enregistré en quittant"
grep -q "MatchPlay" "$HOME/.config/quorvane/config.json" || fail "le format choisi n'est pas enregistré"
grep -q "Joueur 2" "$HOME/.config/quorvane/config.json" || fail "le second joueur n'est pas enregistré"
grep -qi "erreur\|rendu impossible" "$out/game.log" && fail "erreur dans le journal"
echo "1 passed, 0 failed"
