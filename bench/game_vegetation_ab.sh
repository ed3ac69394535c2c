#!/usr/bin/env bash
# The whole game with its vegetation against the same game on a bare course
# (QUORVANE_DEBUG=noveg): the game runs in a real window on a virtual X
# server at "Élevé", playing the demo course by itself with the photo
# textures of the build (ASSETS, by default the `assets` folder beside the
# game's build folder), the two alternated (on, off, on, off, …) after one
# warm-up run of each that fills the caches (impostor atlas, shaders). A
# small preloaded library stamps every picture the Vulkan driver sends to
# the X server (one per frame with the software device).
# Every run draws the same FRAMES pictures and is then stopped: the game's
# clock moves at most 0.25 s a frame, so with the software device's long
# frames the round goes on by the frame, not by the second; runs of the same
# length in seconds would let the faster one reach later (and other) parts of
# the round and weigh different pictures. Per run: the frame time is the
# median interval between pictures SETTLE+1 … FRAMES (the same moments of the
# round in every run), the first frame the time from the start to the first
# picture (stamped in the game's process), the peak memory the largest
# resident size (/usr/bin/time -v). Medians of the runs, then the ratios
# on ÷ off.
# Usage: bench/game_vegetation_ab.sh GAME COURSE_FOLDER [RUNS] [FRAMES] [WIDTHxHEIGHT]
# Aims: frame ≤ 1.6, first frame with a warm cache ≤ 1.2 s, peak memory ≤ 1.2.
set -euo pipefail
game=$(realpath "$1")
course=$(realpath "$2")
runs=${3:-3}
frames=${4:-40}
size=${5:-1280x720}
settle=${SETTLE:-8}
assets=$(realpath "${ASSETS:-$(dirname "$game")/../assets}")
[ -d "$assets/textures" ] || { echo "pas de textures dans $assets (ASSETS=…)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -shared -fPIC -O1 -o "$work/stamp.so" "$(cd "$(dirname "$0")" && pwd)/frame_stamps.c" -ldl
mkdir -p "$work/home"  # one home for all runs: the caches stay warm
cd "$work"  # the game writes its screenshots beside it

# run NAME DEBUG_WORD: one run, its figures appended to $work/NAME.
run() {
  local name=$1 word=$2 stamps="$work/stamps" start job
  rm -f "$stamps" "$work/start" "$work/pid"
  HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" SDL_AUDIODRIVER=dummy QUORVANE_DEBUG="$word" \
    QUORVANE_ASSETS="$assets" QUORVANE_WINDOW="$size" FRAME_STAMPS="$stamps" FRAME_START="$work/start" \
    FRAME_GAME="$(basename "$game")" AB_PID="$work/pid" LD_PRELOAD="$work/stamp.so" \
    xvfb-run -a -s "-screen 0 ${size}x24" /usr/bin/time -v -o "$work/time" \
    sh -c 'echo $$ > "$AB_PID"; exec "$@"' sh \
    timeout -s INT 600 "$game" --course "$course" --autoplay 1 --seed 1 --port 0 --graphics high \
    >/dev/null 2>"$work/log" &
  job=$!
  # Stopped (as by Ctrl-C) once it has drawn its pictures.
  while kill -0 "$job" 2>/dev/null; do
    if [ -f "$stamps" ] && [ "$(wc -l < "$stamps")" -ge "$frames" ]; then
      kill -INT "$(cat "$work/pid")" 2>/dev/null || true
      break
    fi
    sleep 0.1
  done
  wait "$job" || true
  local kib
  kib=$(awk -F: '/Maximum resident set size/ { print $2 + 0 }' "$work/time")
  local first frame
  start=$(cat "$work/start" 2>/dev/null || echo 0)
  first=$(awk -v start="$start" 'NR == 1 { printf "%.3f", $1 - start }' "$stamps" 2>/dev/null)
  frame=$(awk -v settle="$settle" -v frames="$frames" 'NR > settle && NR <= frames { print ($1 - prev) * 1000 } { prev = $1 }' \
    "$stamps" 2>/dev/null | sort -g | awk '{ v[n++] = $1 } END { if (n) printf "%.1f", n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }')
  echo "${frame:--} ${first:--} ${kib:--}" >> "$work/$name"
  printf '%-4s %s\n' "$name" "$(tail -1 "$work/$name")"
}

echo "par exécution : image médiane (ms, images $((settle + 1)) à $frames), première image (s), mémoire de pointe (Kio)"
run warm-on "" >/dev/null
run warm-off noveg >/dev/null
for _ in $(seq "$runs"); do
  run on ""
  run off noveg
done

median() {  # column $2 of file $1
  sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[n++] = $c } END { print n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }'
}
on_frame=$(median "$work/on" 1); off_frame=$(median "$work/off" 1)
on_first=$(median "$work/on" 2); off_first=$(median "$work/off" 2)
on_mem=$(median "$work/on" 3); off_mem=$(median "$work/off" 3)
awk -v a="$on_frame" -v b="$off_frame" -v fa="$on_first" -v fb="$off_first" -v ma="$on_mem" -v mb="$off_mem" 'BEGIN {
  printf "image : %.1f ms avec la végétation, %.1f ms sans, rapport %.2f (visé ≤ 1,6)\n", a, b, a / b
  printf "première image (cache chaud) : %.2f s avec la végétation (visé ≤ 1,2 s), %.2f s sans, rapport %.2f\n", fa, fb, fa / fb
  printf "mémoire de pointe : %.0f Mio avec, %.0f Mio sans, rapport %.2f (visé ≤ 1,2)\n", ma / 1024, mb / 1024, ma / mb
}'
