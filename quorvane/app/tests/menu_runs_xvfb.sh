#!/usr/bin/env bash
# The unattended menu runs in a real window on a virtual X server:
# --menu-captures photographs its 18 pages and exits 0, every picture
# different from the others where the pages differ; QUORVANE_MENU_SCRIPT
# plays its words up to a round, photographs each step and the round, and
# exits 0; a script whose pictures cannot be written exits non-zero with
# its French error.
# Usage: menu_runs_xvfb.sh <game> <source folder> <output folder>
set -euo pipefail
# The runs start in folders of their own: the paths are made absolute.
game=$(realpath "$1")
src=$(realpath "$2")
out=$(realpath -m "$3")
. "$(dirname "$0")/window_session.sh"
mkdir -p "$out/captures" "$out/script" "$out/broken"
export QUORVANE_MENU_NO3D=1  # the preview picture behind the menu: a software GPU flies too slowly

# The game run unattended in FOLDER (its log there): its exit code in `code`.
run_in() {
  game_cwd=$out/$1
  game_log=$out/$1/game.log
  shift
  start_game "$game" --courses "$src/assets/courses" "$@"
  wait_end "$(basename "$game_cwd") : le jeu ne s'arrête pas"
}

# 1. The capture run.
run_in captures --menu-captures
[ "$code" -eq 0 ] || fail "--menu-captures : code de sortie $code"
mapfile -t shots < <(ls "$out/captures/screenshots" | sort)
[ "${#shots[@]}" -eq 18 ] || fail "--menu-captures : ${#shots[@]} images au lieu de 18"
[ "${shots[0]}" = "menu_01_accueil.png" ] || fail "première image ${shots[0]}"
[ "${shots[17]}" = "menu_18_reglages-capteur.png" ] || fail "dernière image ${shots[17]}"
# The encoder is deterministic: two pages that look alike give the same bytes.
# Rows 7 and 8 ("practice" and "defis") differ only by the practice page's
# body, which the practice module draws.
for ((i = 0; i < 18; i++)); do
  for ((j = i + 1; j < 18; j++)); do
    [ "$i" -eq 6 ] && [ "$j" -eq 7 ] && continue
    if cmp -s "$out/captures/screenshots/${shots[$i]}" "$out/captures/screenshots/${shots[$j]}"; then
      fail "images identiques : ${shots[$i]} et ${shots[$j]}"
    fi
  done
done

# 2. A script from the home page to a round: the wizard's five steps.
QUORVANE_MENU_SCRIPT="confirm, Right ,confirm,confirm,confirm,confirm,confirm" run_in script
[ "$code" -eq 0 ] || fail "script : code de sortie $code"
for f in menu_script_00.png menu_script_06.png menu_script_partie.png; do
  [ -s "$out/script/screenshots/$f" ] || fail "script : $f manquante"
done
cmp -s "$out/script/screenshots/menu_script_00.png" "$out/script/screenshots/menu_script_02.png" &&
  fail "script : la page n'a pas changé"

# 3. A script that cannot write its pictures.
touch "$out/broken/screenshots"
game_cwd=$out/broken
game_log=$out/broken/game.log
QUORVANE_MENU_SCRIPT="down" start_game "$game" --courses "$src/assets/courses"
# It stops at its first picture: a few frames, not a session.
wait_for --frames 300 "script sans dossier de captures" _game_ended || fail "script sans dossier de captures : ne s'arrête pas"
wait_end
[ "$code" -ne 0 ] || fail "script sans dossier de captures : code 0"
grep -q "QUORVANE_MENU_SCRIPT : dossier « screenshots » impossible à créer" "$game_log" ||
  fail "script sans dossier de captures : message absent"
echo "captures et script : OK"
