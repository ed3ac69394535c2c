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

# The picture on screen, as PPM in FILE.
grab() { xwd -root -silent | xwdtopnm 2>/dev/null > "$1"; }

# The box of the flat panel of colour R G B [tolerance [run]] in the screen
# now ("x0 y0 x1 y1 W H", or "none"); the picture is kept as NAME.png.
look() {
  local name=$1
  shift
  grab "$out/$name.ppm"
  python3 "$here/panel_box.py" "$out/$name.ppm" "$@"
  pnmtopng < "$out/$name.ppm" > "$out/$name.png"
  rm -f "$out/$name.ppm"
}

# Waits (up to SECONDS) for the panel to show (a frame of the software GPU
# takes a second or more at the largest sizes) and prints its box.
wait_panel() {
  local seconds=$1 name=$2 box=none
  shift 2
  local until=$((SECONDS + seconds))
  while :; do
    box=$(look "$name" "$@")
    [ "$box" != "none" ] || [ $SECONDS -ge $until ] && break
    sleep 0.5
  done
  echo "$box"
}

# Waits (up to SECONDS) for the panel to be gone.
wait_gone() {
  local seconds=$1 name=$2
  shift 2
  local until=$((SECONDS + seconds))
  while [ "$(look "$name" "$@")" != "none" ]; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.5
  done
}

# A key held long enough for a slow frame to see it (a press and its release
# within one frame would still count once, but two presses of a key within
# one frame count as one).
press() {
  xdotool keydown "$1"
  sleep 0.25
  xdotool keyup "$1"
}

# A key that must bring a panel up: pressed, the panel awaited, and pressed
# again when a loaded machine lost it. Prints the panel's box.
press_until() {
  local key=$1 name=$2 box=none
  shift 2
  for _ in 1 2 3; do
    press "$key"
    box=$(wait_panel 25 "$name" "$@")
    [ "$box" != "none" ] && break
  done
  echo "$box"
}

# How many times the game has logged LINE so far.
logged() { grep -c -- "$1" "$out/game.log" || true; }

# A key that opens a window whose coming the game logs: pressed, the log
# line awaited (pressed again when a loaded machine lost the key), then the
# window awaited on screen by its colours. Prints its box ("none" when the
# game never said it opened).
press_until_logged() {
  local key=$1 line=$2 name=$3 seen until
  shift 3
  seen=$(logged "$line")
  for _ in 1 2 3; do
    press "$key"
    until=$((SECONDS + 25))
    while [ "$(logged "$line")" -le "$seen" ] && [ $SECONDS -lt $until ]; do sleep 0.3; done
    [ "$(logged "$line")" -gt "$seen" ] && break
  done
  if [ "$(logged "$line")" -le "$seen" ]; then
    echo none
    return
  fi
  wait_panel 30 "$name" "$@"
}

# The panels the checks look for, by their colours (channel ranges where the
# panel is translucent and the scene shows through).
sky=(100:200 140:220 150:255 0 $((W / 5)))     # the round's sky: wide runs, never in the menus
leave=(15 23 21 2 400)                         # the "Quitter la partie ?" window
# The windows' title bars are translucent over a moving scene: their dark
# bodies, wider than any other panel of a round, are what is looked for.
card=(6:45 15:60 10:50 0 600)                  # the scorecard
# The drill results window is opaque: its body's exact colour, which the
# translucent practice panel over the grass (a dark green too) never has.
results=(11 18 17 3 450)

# The panel lies whole inside the picture, at least 2 pixels from each edge.
inside() {
  local what=$1 box=$2
  [ "$box" != "none" ] || fail "$what : introuvable à l'écran"
  read -r x0 y0 x1 y1 _ <<< "$box"
  { [ "$x0" -ge 2 ] && [ "$y0" -ge 2 ] && [ "$x1" -le $((W - 3)) ] && [ "$y1" -le $((H - 3)) ]; } ||
    fail "$what coupé au bord de l'image $W×$H : $box"
}

# No run of the colour R G B [tolerance [run]] in the picture's bottom rows
# now: a window taller than the screen shows its body there, even when the
# rows found by its colour higher up stop short of the edge.
clear_of_bottom() {
  local what=$1 box
  shift
  grab "$out/bas.ppm"
  box=$(pnmcut -top $((H - 4)) "$out/bas.ppm" | python3 "$here/panel_box.py" /dev/stdin "$@")
  rm -f "$out/bas.ppm"
  [ "$box" = "none" ] || fail "$what coupé au bas de l'image $W×$H"
}

# The panel is centred in the picture (within 3 pixels).
centred() {
  local what=$1 box=$2
  read -r x0 y0 x1 y1 _ <<< "$box"
  local dx=$((x0 + x1 + 1 - W)) dy=$((y0 + y1 + 1 - H))
  { [ "${dx#-}" -le 6 ] && [ "${dy#-}" -le 6 ]; } || fail "$what décentré en $W×$H : $box"
}

# A key whose effect shows on a still menu page: pressed, then the screen
# watched until it has changed and settled; pressed again when nothing
# changed (a key pressed during a page's entrance is lost).
picture() { xwd -root -silent | md5sum; }
step() {
  local before now changed
  for _ in 1 2 3; do
    before=$(picture)
    press "$1"
    changed=0
    for _ in $(seq 1 30); do
      sleep 0.3
      now=$(picture)
      [ "$now" != "$before" ] && changed=1 && break
    done
    [ $changed = 1 ] && break
  done
  for _ in $(seq 1 15); do
    sleep 0.4
    before=$now
    now=$(picture)
    [ "$now" = "$before" ] && break
  done
  return 0
}

# The round is on screen: its sky, a band at least an eighth of the picture
# high (a light line of a menu page has the sky's colour too, on a few rows).
is_round() {
  local box
  box=$(look "$1" "${sky[@]}")
  [ "$box" != "none" ] || return 1
  read -r _ y0 _ y1 _ <<< "$box"
  [ $((y1 - y0)) -ge $((H / 8)) ]
}
# The launch page's gold "Jouer" button (it pulses, so its page never
# settles): while it is still there, the key that starts the round was lost.
play_button=(200:255 150:215 40:110 0 $((W / 8)))
wait_round() {
  local until=$((SECONDS + 90)) again=$((SECONDS + 15))
  until is_round "$1"; do
    [ $SECONDS -ge $until ] && fail "la partie ne démarre pas ($1)"
    if [ $SECONDS -ge $again ] && [ "$(look "$1-lancer" "${play_button[@]}")" != "none" ]; then
      press Return
      again=$((SECONDS + 15))
    fi
    sleep 0.5
  done
  sleep 1
}
# The menu is back: no sky.
wait_menu() {
  local until=$((SECONDS + 60))
  while is_round "$1"; do
    [ $SECONDS -ge $until ] && fail "le menu ne revient pas ($1)"
    sleep 0.5
  done
  sleep 1
}

# From the round: Escape, "Quitter", confirmed; back in the menu.
leave_round() {
  [ "$(press_until Escape "$1" "${leave[@]}")" != "none" ] || fail "pas de fenêtre « Quitter la partie ? » ($1)"
  step Right           # "Quitter"
  press Return
  wait_menu "$1-menu"
}

start_game "$game" --courses "$src/assets/courses"
wait_window 6
shot 01-accueil
step Return          # "Jouer une partie"
step Right           # the demo course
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
wait_round 07-trou
box=$(press_until Escape 08-quitter-partie "${leave[@]}")
inside "la fenêtre « Quitter la partie ? »" "$box"
centred "la fenêtre « Quitter la partie ? »" "$box"
press Escape         # Reprendre: the round goes on
wait_gone 30 09-reprise "${leave[@]}" || fail "« Reprendre » ne ferme pas la fenêtre"
leave_round 10-quitter
for _ in 1 2 3 4 5 6; do
  step Return        # the wizard again, straight through to a round
done
wait_round 11-partie
inside "la carte de score" "$(press_until Tab 12-carte "${card[@]}")"
press Tab
wait_gone 30 12-carte-fermee "${card[@]}" || fail "Tab ne ferme pas la carte de score"
leave_round 13-quitter
step Down            # "Practice & défis"
step Return
shot 14-practice
step Down            # a drill: the dynamic holes
step Return
wait_round 15-exercice
inside "la fenêtre des résultats" "$(press_until_logged End "résultats du défi affichés" 16-resultats "${results[@]}")"
clear_of_bottom "la fenêtre des résultats" 11 18 17 3 100
press Escape         # back to the menu
wait_menu 17-menu
step Escape          # the quit dialog
press Return         # quit
wait_exit
echo "1 passed, 0 failed"
