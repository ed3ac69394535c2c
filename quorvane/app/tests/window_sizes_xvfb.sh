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

# The panel (colour R G B [tolerance [run]]) is on screen now; the picture
# is kept as NAME.png and the box in `box`.
_panel_shown() {
  box=$(look "$@")
  [ "$box" != "none" ]
}
_panel_gone() { [ "$(look "$@")" = "none" ]; }

# Waits for the panel to show (a frame of the software GPU takes a second or
# more at the largest sizes) and prints its box ("none" when FRAMES frames
# went by without it).
wait_panel() {
  local frames=$1 name=$2
  shift 2
  box=none
  wait_for --frames "$frames" "$name : fenêtre attendue" _panel_shown "$name" "$@" || true
  echo "$box"
}

# Waits (FRAMES frames at most) for the panel to be gone.
wait_gone() {
  local frames=$1
  shift
  wait_for --frames "$frames" "$1 : fenêtre encore là" _panel_gone "$@"
}

# A key that must bring a panel up: pressed, the panel awaited, and pressed
# again when a loaded machine lost it. Prints the panel's box.
press_until() {
  local key=$1 name=$2 box=none
  shift 2
  for _ in 1 2 3; do
    tap "$key"
    box=$(wait_panel 40 "$name" "$@")
    [ "$box" != "none" ] && break
  done
  echo "$box"
}

# How many times the game has logged LINE so far.
logged() { grep -c -- "$1" "$game_log" || true; }
_logged_more() { [ "$(logged "$1")" -gt "$2" ]; }

# A key that opens a window whose coming the game logs: pressed, the log
# line awaited (pressed again when a loaded machine lost the key), then the
# window awaited on screen by its colours. Prints its box ("none" when the
# game never said it opened).
press_until_logged() {
  local key=$1 line=$2 name=$3 seen
  shift 3
  seen=$(logged "$line")
  for _ in 1 2 3; do
    tap "$key"
    wait_for --frames 40 "$name : « $line » attendu" _logged_more "$line" "$seen" && break
  done
  if ! _logged_more "$line" "$seen"; then
    echo none
    return
  fi
  wait_panel 60 "$name" "$@"
}

# The panels the checks look for, by their colours (channel ranges where the
# panel is translucent and the scene shows through).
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
_picture_changed() {
  now=$(picture)
  [ "$now" != "$before" ]
}
_picture_settled() {
  before=$now
  now=$(picture)
  [ "$now" = "$before" ]
}
step() {
  for _ in 1 2 3; do
    before=$(picture)
    tap "$1"
    wait_for --frames 40 "$1 : l'écran ne change pas" _picture_changed && break
  done
  # A page still moving after this many frames pulses (the launch page's
  # button): it is taken as it is.
  wait_for --frames 40 "$1 : la page ne se pose pas" _picture_settled || true
}

# From the round: Escape, "Quitter", confirmed; back in the menu.
leave_round() {
  [ "$(press_until Escape "$1" "${leave[@]}")" != "none" ] || fail "pas de fenêtre « Quitter la partie ? » ($1)"
  step Right           # "Quitter"
  tap Return
  wait_menu "$1-menu"
}

start_game "$game" --courses "$src/assets/courses"
wait_window 5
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
tap Escape         # Reprendre: the round goes on
wait_gone 60 09-reprise "${leave[@]}" || fail "« Reprendre » ne ferme pas la fenêtre"
leave_round 10-quitter
for _ in 1 2 3 4 5 6; do
  step Return        # the wizard again, straight through to a round
done
wait_round 11-partie
inside "la carte de score" "$(press_until Tab 12-carte "${card[@]}")"
tap Tab
wait_gone 60 12-carte-fermee "${card[@]}" || fail "Tab ne ferme pas la carte de score"
leave_round 13-quitter
step Down            # "Practice & défis"
step Return
shot 14-practice
step Down            # a drill: the dynamic holes
step Return
wait_round 15-exercice
inside "la fenêtre des résultats" "$(press_until_logged End "résultats du défi affichés" 16-resultats "${results[@]}")"
clear_of_bottom "la fenêtre des résultats" 11 18 17 3 100
tap Escape         # back to the menu
wait_menu 17-menu
step Escape          # the quit dialog
tap Return         # quit
wait_exit
echo "1 passed, 0 failed"
