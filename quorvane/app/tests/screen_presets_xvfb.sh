#!/usr/bin/env bash
# The practice range in a real window on a virtual X server at every graphics
# preset, once on the narrow 1:1 screen and once with the projector offset:
# the scene must be drawn beside the HUD (not black, not a flat colour), and
# on the narrow screen the bars left and right of the square stay black.
# The pictures stay in the output folder, one per preset and screen.
# Usage: screen_presets_xvfb.sh <game> <output folder>   (screen 640x360)
set -euo pipefail
game=$1
out=$2
. "$(dirname "$0")/window_session.sh"
export QUORVANE_WINDOW=640x360

# Mean of the samples of a rectangle (x y width height) of a picture.
region_mean() {
  pngtopnm "$1" | pamcut "$2" "$3" "$4" "$5" | pamsumm -mean -brief | cut -d. -f1
}
# Brightest sample of that rectangle.
region_max() {
  pngtopnm "$1" | pamcut "$2" "$3" "$4" "$5" | pamsumm -max -brief
}
# Number of distinct colours in that rectangle.
region_colours() {
  pngtopnm "$1" | pamcut "$2" "$3" "$4" "$5" | ppmhist -noheader | wc -l
}

# The scene's rectangle between the HUD's panels (the status box top left,
# the practice panel at the bottom): around the middle of the picture.
scene_box=(180 150 280 90)

# The picture now (NAME.png) shows a detailed scene between the panels; its
# mean and colours in `mean` and `colours`.
detailed_scene() {
  shot "$1"
  mean=$(region_mean "$out/$1.png" "${scene_box[@]}")
  colours=$(region_colours "$out/$1.png" "${scene_box[@]}")
  [ "$mean" -gt 30 ] && [ "$colours" -gt 60 ]
}

run_screen() {
  local preset=$1 screen=$2 settings=$3
  local name="$preset-$screen"
  mkdir -p "$HOME/.config/quorvane"
  echo "{\"settings\":{$settings}}" > "$HOME/.config/quorvane/config.json"
  game_log="$out/$name.log"
  start_game "$game" --range --port 0 --graphics "$preset"
  wait_window 1
  # The first frames of a software GPU (the sky's fog alone before the
  # ground and the HUD): wait for a detailed scene, 100 frames at most.
  wait_for --frames 100 "$name : scène" detailed_scene "$name" || true
  # The HUD comes a few frames after the first picture of the scene: the
  # picture kept is taken with it.
  wait_frames 10
  shot "$name"
  mean=$(region_mean "$out/$name.png" "${scene_box[@]}")
  colours=$(region_colours "$out/$name.png" "${scene_box[@]}")
  stop_game
  wait "$pid" || true
  pid=""
  [ "$mean" -gt 30 ] || fail "$name : scène noire à côté du HUD"
  [ "$colours" -gt 60 ] || fail "$name : scène d'une seule teinte ($colours couleurs)"
  if [ "$screen" = etroit ]; then
    # The 360-pixel square sits in the middle; bars of 140 pixels each side,
    # black up to the square's edges (no glow of the scene over them).
    local left right
    left=$(region_max "$out/$name.png" 0 165 140 80)
    right=$(region_max "$out/$name.png" 500 165 140 80)
    [ "$left" -lt 6 ] && [ "$right" -lt 6 ] || fail "$name : bandes latérales non noires ($left, $right)"
    local inside
    inside=$(region_mean "$out/$name.png" 150 170 60 60)
    [ "$inside" -gt 30 ] || fail "$name : bord gauche du carré noir"
  fi
  grep -qi "erreur\|rendu impossible" "$game_log" && fail "$name : erreur dans le journal"
  echo "$name : OK"
}

for preset in low medium high ultra; do
  run_screen "$preset" etroit '"narrow": true'
  run_screen "$preset" decale '"screen_width_mm": 3000, "screen_offset_mm": 600'
done
echo "écrans étroit et décalé à chaque préréglage : OK"
