#!/usr/bin/env bash
# The menus as a person meets them: the game in a real window on a virtual X
# server, driven by real key presses (xdotool). Home page, the wizard (the
# demo course, a second player, match play), the round, Escape (resumed once,
# then confirmed) back to the menu, and quitting through the dialog. Screenshots of each stage land in
# the output folder; the log must show the round and a clean exit.
# Usage: menu_window_xvfb.sh <game> <source folder> <output folder>
set -euo pipefail
game=$1
src=$2
out=$3
. "$(dirname "$0")/window_session.sh"
export QUORVANE_MENU_NO3D=1  # the preview picture behind the menu: a software GPU flies too slowly

start_game "$game" --courses "$src/assets/courses"
wait_window
shot 1-accueil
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
wait_round 6-partie
key Escape           # "Quitter la partie ?"
shot 7-quitter-partie
key Escape           # Reprendre: the round goes on
wait_frames 5        # a slow frame must not take both Escapes as one press
key Escape           # the dialog again
key Right            # "Quitter"
key Return           # back to the menu
wait_menu 7-menu
key Escape           # the quit dialog
shot 8-quitter
key Return           # quit

wait_exit
[ -f "$HOME/.config/quorvane/config.json" ] || fail "config.json non enregistré en quittant"
grep -q "MatchPlay" "$HOME/.config/quorvane/config.json" || fail "le format choisi n'est pas enregistré"
grep -q "Joueur 2" "$HOME/.config/quorvane/config.json" || fail "le second joueur n'est pas enregistré"
echo "1 passed, 0 failed"
