#!/usr/bin/env bash
# Memory of a long session, and the frame time against another build.
#
# Memory: the game in a real window under xvfb-run at 1280×720, "Bas", two
# sessions side by side: idle on the range (nobody touches it) and playing a
# round on COURSE (launch-monitor shots over TCP, the camera cycled). For
# each, the memory (resident plus swapped out) after the warm-up and after
# MINUTES more of the game's clock, and their ratio (aim ≤ 1.02), with the
# live Vulkan objects at both ends.
#
# Frame time (when REFERENCE, another build of the game, is given): the idle
# range drawn by the two builds in turn, RUNS times each, every picture the
# software Vulkan device hands to the X server stamped (bench/frame_stamps.c);
# per run the median interval after the first 20 s; the ratio of the two
# builds' medians (aim: 1 within noise).
#
# Usage: bench/game_memory_soak.sh GAME COURSE [MINUTES] [REFERENCE] [RUNS]   (MINUTES 0: frame time only)
#   bench/game_memory_soak.sh build/quorvane/quorvane assets/courses/trois-chenes 10 ../ref/build/quorvane/quorvane
set -uo pipefail
game=$(realpath "$1")
course=$(realpath "$2")
minutes=${3:-10}
reference=${4:-}
runs=${5:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
warmup=60
SOAK_REPORT=15

# One session: warm-up, then MINUTES; prints "name start_kib end_kib objects…".
session() {
  local name=$1 where=$2 idle=$3
  (
    out="$work/$name"
    . "$here/../quorvane/app/tests/soak_session.sh"
    [ -n "$idle" ] && export SOAK_IDLE=1
    soak_start "$game" "$where"
    soak_window
    first=$((warmup / soak_report + 1))
    last=$((first + minutes * 60 / soak_report))
    soak_play_until "$first"
    : >"$out/memory.txt"
    # Three readings a report apart at each end, their median.
    for n in "$first" $((first + 1)) $((first + 2)); do soak_play_until "$n"; soak_footprint >>"$out/start"; done
    for n in $((last - 2)) $((last - 1)) "$last"; do soak_play_until "$n"; soak_footprint >>"$out/end"; done
    soak_count_shots
    printf '%s %s %s %s\n' "$name" "$(soak_median <"$out/start")" "$(soak_median <"$out/end")" "$shots_sent" \
      >"$work/$name.result"
    soak_objects_at "$first" >"$work/$name.objects_start"
    soak_objects_at "$last" >"$work/$name.objects_end"
    kill "$pid" 2>/dev/null
  )
}

# MINUTES 0: the frame time alone.
if [ "$minutes" != 0 ]; then
echo "mémoire : mise en route ${warmup} s, puis ${minutes} min de l'horloge du jeu (1280×720, « Bas »)"
xvfb-run -a -s "-noreset -screen 0 1280x720x24" bash -c "$(declare -f session); $(declare -p game course minutes work here warmup SOAK_REPORT); export SOAK_REPORT; session repos range idle" &
xvfb-run -a -s "-noreset -screen 0 1280x720x24" bash -c "$(declare -f session); $(declare -p game course minutes work here warmup SOAK_REPORT); export SOAK_REPORT; session partie '$course' ''" &
wait
for name in repos partie; do
  if [ ! -f "$work/$name.result" ]; then echo "$name : session interrompue"; continue; fi
  read -r _ a b shots <"$work/$name.result"
  awk -v n="$name" -v a="$a" -v b="$b" -v s="$shots" -v m="$minutes" \
    'BEGIN { printf "%-7s après la mise en route %7.1f Mio, après %s min %7.1f Mio, rapport %.3f (visé ≤ 1.02), coups %d\n", n, a / 1024, m, b / 1024, b / a, s }'
  echo "        objets Vulkan : $(cat "$work/$name.objects_start")"
  echo "                 puis $(cat "$work/$name.objects_end")"
done
fi

[ -n "$reference" ] || exit 0
reference=$(realpath "$reference")
cc -shared -fPIC -O1 -o "$work/stamp.so" "$here/frame_stamps.c" -ldl
# The median of the numbers on standard input (-1: none).
median() { sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : -1 }'; }
# Median interval (ms) of one build's idle range: 20 s left out, 40 s kept.
frame_run() {
  local build=$1 tag=$2
  mkdir -p "$work/$tag/home"
  HOME="$work/$tag/home" SDL_AUDIODRIVER=dummy QUORVANE_WINDOW=1280x720 FRAME_STAMPS="$work/$tag/stamps" \
    LD_PRELOAD="$work/stamp.so" timeout 300 xvfb-run -a -s "-screen 0 1280x720x24" \
    "$build" --range --port 0 --graphics low >/dev/null 2>&1 &
  local p=$!
  # Until 60 s of pictures are stamped (the first picture starts the clock).
  for _ in $(seq 1 600); do
    [ -s "$work/$tag/stamps" ] && awk 'NR == 1 { s = $1 } END { exit !($1 - s > 60) }' "$work/$tag/stamps" && break
    sleep 1
  done
  kill "$p" 2>/dev/null
  wait "$p" 2>/dev/null
  awk 'NR == 1 { s = $1 } { if ($1 - s > 20) { if (have) print ($1 - prev) * 1000; have = 1 } prev = $1 }' \
    "$work/$tag/stamps" | median
}
echo "temps d'image, plage au repos, $runs passages de chaque build en alternance :"
ours=() refs=()
for i in $(seq 1 "$runs"); do
  ours+=("$(frame_run "$game" "ours$i")")
  refs+=("$(frame_run "$reference" "ref$i")")
  echo "  passage $i : ce build ${ours[-1]} ms, référence ${refs[-1]} ms"
done
awk -v a="$(printf '%s\n' "${ours[@]}" | median)" -v b="$(printf '%s\n' "${refs[@]}" | median)" \
  'BEGIN { printf "médianes : ce build %.1f ms, référence %.1f ms, rapport %.3f (visé : 1 au bruit près)\n", a, b, a / b }'
