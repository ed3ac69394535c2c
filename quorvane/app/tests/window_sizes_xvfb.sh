#!/usr/bin/env bash
# Every screen whole at one window size: the game in a real window of the
# virtual X server's size, driven by key presses (xdotool) through home →
# wizard → a hole → Escape (resumed, then confirmed) → wizard → round →
# scorecard → practice page → drill → results. Each stage is photographed,
# and the pictures are read by their pixels: the leave dialog centred and
# the scorecard's frame fully inside the picture.
# Usage: window_sizes_xvfb.sh <game> <source folder> <output folder> <W>x<H>
set -euo pipefail
game=$1
src=$2
out=$3
size=$4
here=$(dirname "$0")
. "$here/window_session.sh"
export QUORVANE_MENU_NO3D=1  # the preview picture behind the menu: a software GPU flies too slowly
export QUORVANE_WINDOW=$size
W=${size%x*}
H=${size#*x}

# Waits for the flat panel of colour R G B [tolerance [run]] to show (a
# frame of the software GPU takes seconds at the largest sizes), keeps the
# picture as NAME.png and prints the panel's box "x0 y0 x1 y1 W H" (or "none").
panel() {
  local name=$1 box=none
  shift
  for _ in $(seq 1 20); do
    xwd -root -silent | xwdtopnm 2>/dev/null > "$out/$name.ppm"
    box=$(python3 "$here/panel_box.py" "$out/$name.ppm" "$@")
    [ "$box" != "none" ] && break
    sleep 1.5
  done
  pnmtopng < "$out/$name.ppm" > "$out/$name.png"
  rm -f "$out/$name.ppm"
  echo "$box"
}

# The panel lies whole inside the picture, at least 2 pixels from each edge.
inside() {
  local what=$1 box=$2
  [ "$box" != "none" ] || fail "$what : introuvable à l'écran"
  read -r x0 y0 x1 y1 _ <<< "$box"
  { [ "$x0" -ge 2 ] && [ "$y0" -ge 2 ] && [ "$x1" -le $((W - 3)) ] && [ "$y1" -le $((H - 3)) ]; } ||
    fail "$what coupé au bord de l'image $W×$H : $box"
}

# The panel is centred in the picture (within 3 pixels).
centred() {
  local what=$1 box=$2
  read -r x0 y0 x1 y1 _ <<< "$box"
  local dx=$((x0 + x1 + 1 - W)) dy=$((y0 + y1 + 1 - H))
  { [ "${dx#-}" -le 6 ] && [ "${dy#-}" -le 6 ]; } || fail "$what décentré en $W×$H : $box"
}

# A key whose effect shows: pressed, then the screen watched until it has
# changed and settled (a loaded machine can take seconds for a frame; a key
# pressed during a page's entrance, or twice within one frame, is lost).
picture() { xwd -root -silent | md5sum; }
step() {
  local before now
  before=$(picture)
  xdotool key "$1"
  for _ in $(seq 1 40); do
    sleep 0.5
    now=$(picture)
    [ "$now" != "$before" ] && break
  done
  for _ in $(seq 1 12); do
    sleep 0.7
    before=$now
    now=$(picture)
    [ "$now" = "$before" ] && break
  done
  return 0  # a screen that keeps moving (a round) is not an error
}

start_game "$game" --courses "$src/assets/courses"
wait_window 6
shot 01-accueil
step Return          # "Jouer une partie"
key Right            # the demo course
shot 02-parcours
step Return          # players
shot 03-joueurs
step Return          # format
shot 04-format
step Return          # conditions
shot 05-conditions
step Return          # launch
shot 06-lancer
step Return          # the round starts
sleep 8
shot 07-trou
key Escape           # "Quitter la partie ?"
box=$(panel 08-quitter-partie 15 23 21 2 400)
inside "la fenêtre « Quitter la partie ? »" "$box"
centred "la fenêtre « Quitter la partie ? »" "$box"
step Escape          # Reprendre: the round goes on
shot 09-reprise
key Escape           # the dialog again
panel 09-quitter-partie 15 23 21 2 400 > /dev/null
step Right           # "Quitter"
step Return          # back to the menu
sleep 2
shot 10-menu
for _ in 1 2 3 4 5 6; do
  step Return        # the wizard again, straight through to a round
done
sleep 8
shot 11-partie
key Tab              # the scorecard: its title bar, then its darkened body
inside "la barre de titre de la carte de score" "$(panel 12-carte 67 182 107 14 600)"
inside "la carte de score" "$(panel 12-carte 24 38 26 18 600)"
step Tab
key Escape
panel 12-quitter-partie 15 23 21 2 400 > /dev/null
step Right
step Return          # back to the menu
sleep 2
step Down            # "Practice & défis"
step Return
sleep 2
shot 13-practice
step Down            # a drill: the dynamic holes
step Return
sleep 8
shot 14-exercice
key End              # stop: its results
inside "la barre de titre des résultats" "$(panel 15-resultats 51 198 118 8 450)"
inside "la fenêtre des résultats" "$(panel 15-resultats 11 18 17 5 450)"
step Escape          # back to the menu
sleep 2
step Escape          # the quit dialog
key Return           # quit
wait_exit
echo "1 passed, 0 failed"
