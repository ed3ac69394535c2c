#!/usr/bin/env bash
# The photo textures in a real window at every graphics preset: one hole of
# automatic play with the screenshot tour on the demo course, the game found
# its textures by itself (started from another working folder, no
# QUORVANE_ASSETS), the log says it drew with them, and the pictures show
# their grain where the procedural look is nearly flat: the tee's grass (the
# address view), the bark of the tree of the edge-of-the-woods view, the sand
# of the bunker behind the green (the putt's view). The pictures stay in the
# output folder, one folder per preset.
# Usage: textured_presets_xvfb.sh <game> <course> <build asset folder> <output folder>
# (run under xvfb-run; screen 1280x720). Exit 77 (skipped) without textures.
set -uo pipefail
game=$(realpath "$1")
course=$(realpath "$2")  # the runs start in folders of their own
assets=$3
out=$4

if [ ! -f "$assets/textures/terrain/sand_color.jpg" ] || [ ! -f "$assets/textures/trees/bark_oak_color.jpg" ]; then
  echo "textures photo absentes de $assets (texkit n'a trouvé aucun paquet source) : test sauté"
  exit 77
fi

. "$(dirname "$0")/window_session.sh"
unset QUORVANE_ASSETS QUORVANE_DEBUG || true
export QUORVANE_WINDOW=1280x720 QUORVANE_GFX_SHOTS=1

# A preset's failure is told, and the others still run.
failed=0
note_failure() {
  echo "ÉCHEC : $1"
  failed=1
}

# Mean difference between horizontally neighbouring samples of a rectangle
# (x y width height): the texture's fine grain.
grain() {
  local f=$1 x=$2 y=$3 w=$4 h=$5
  pngtopnm "$f" | pamcut "$x" "$y" "$w" "$h" > "$out/a.pnm"
  pngtopnm "$f" | pamcut "$((x + 1))" "$y" "$w" "$h" > "$out/b.pnm"
  pamarith -difference "$out/a.pnm" "$out/b.pnm" | pamsumm -mean -brief
  rm -f "$out/a.pnm" "$out/b.pnm"
}
# True when $1 > $2 (decimals).
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

check_grain() {
  local preset=$1 what=$2 picture=$3 least=$4
  shift 4
  [ -f "$picture" ] || { note_failure "$preset : pas d'image $(basename "$picture")"; return; }
  local g
  g=$(grain "$picture" "$@")
  echo "$preset $what : grain $g (au moins $least)"
  above "$g" "$least" || note_failure "$preset : $what sans le grain de sa texture ($g ≤ $least) dans $(basename "$picture")"
}

run_preset() {
  local preset=$1 name=$2
  local dir="$out/$preset"
  mkdir -p "$dir/home"
  # The working folder holds no asset folder: the game must find the
  # build's textures from its own path.
  game_cwd=$dir
  game_log=$dir/game.log
  HOME="$dir/home" start_game "$game" --course "$course" --autoplay 1 --seed 1 --port 0 \
    --graphics "$preset" --shots-dir "$dir/shots"
  wait_end "$preset : la partie automatique ne finit pas"
  [ "$code" -eq 0 ] || note_failure "$preset : code de sortie $code"
  grep -q "dossier assets/ introuvable" "$dir/game.log" && note_failure "$preset : rendu procédural (dossier assets introuvable)"
  grep -q "textures photo chargées depuis .*(terrain oui, écorces 5/5, feuillages 5/5)" "$dir/game.log" ||
    note_failure "$preset : textures photo non chargées"
  grep -q "qualité graphique : $name" "$dir/game.log" || note_failure "$preset : préréglage « $name » non appliqué"
  check_grain "$preset" "herbe du départ" "$dir/shots/gfx_00_trou1_adresse.png" 0.9 700 650 250 60
  check_grain "$preset" "écorce" "$dir/shots/gfx_02_trou1_lisiere.png" 2.5 402 450 14 120
  check_grain "$preset" "sable du bunker" "$dir/shots/002_trou1_green.png" 0.33 820 232 160 10
}

run_preset low "Bas (petit GPU)"
run_preset medium "Moyen"
run_preset high "Élevé"
run_preset ultra "Ultra"
if [ "$failed" -ne 0 ]; then
  for log in "$out"/*/game.log; do
    echo "--- $log"
    grep -E "ERREUR|WARN|textures|qualité" "$log" | head -20
  done
  exit 1
fi
echo "textures photo à chaque préréglage : OK"
