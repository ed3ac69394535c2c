#!/usr/bin/env bash
# The screenshot tour's BENCH figures against the frame time seen from
# outside the game: the tour runs in a real window on a virtual X server,
# a small preloaded library stamps every picture the Vulkan driver sends to
# the X server (one xcb_put_image per frame with the software device), and a
# reader stamps every log line as it arrives. Per view, the tour's own rule
# is replayed on the outside stamps (frames from the previous view's line on,
# the first 1.5 s left out, up to 5 s) and their mean interval compared with
# the BENCH line; the QUORVANE_FPS lines with the pictures between two lines.
# The first view of each hole is left out: its start is not in the log.
# Usage: bench/tour_frame_time.sh GAME COURSE_FOLDER [WIDTHxHEIGHT]
# Prints one line per view and the mean and extreme ratios (aim: within 10 %).
set -euo pipefail
game=$1
course=$2
size=${3:-1280x720}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -shared -fPIC -O1 -o "$work/stamp.so" "$(cd "$(dirname "$0")" && pwd)/frame_stamps.c" -ldl

mkdir -p "$work/home" "$work/shots"
HOME="$work/home" SDL_AUDIODRIVER=dummy QUORVANE_GFX_SHOTS=1 QUORVANE_GFX_BENCH=1 QUORVANE_FPS=1 \
  QUORVANE_WINDOW="$size" FRAME_STAMPS="$work/stamps" LD_PRELOAD="$work/stamp.so" \
  xvfb-run -a -s "-screen 0 ${size}x24" "$game" --course "$course" --autoplay 1 --seed 1 --port 0 \
  --shots-dir "$work/shots" 2>&1 >/dev/null |
  while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done > "$work/log" ||
  true  # the figures are read from what was logged, whatever the exit

awk -v stamps="$work/stamps" '
  BEGIN { while ((getline t < stamps) > 0) p[n++] = t + 0 }
  # The tour on the outside stamps. The picture of the frame that logged the
  # previous view comes first after time a; a frame starts when the one before
  # has sent its picture, so each frame of the view moves the clock by the
  # interval ending at the previous picture. Frames past 1.5 s are averaged
  # until the clock passes 5 s. -1 when none.
  function ext(a,   i, timer, sum, k) {
    for (i = 1; i < n && p[i] <= a; i++) {}
    timer = 0; sum = 0; k = 0
    for (; i < n; i++) {
      timer += p[i] - p[i - 1]
      if (timer > 1.5) { sum += p[i] - p[i - 1]; k++ }
      if (timer > 5.0) break
    }
    return k ? sum / k * 1000 : -1
  }
  / BENCH trou/ {
    t = $1 + 0; hole = $5; ms = $(NF - 3) + 0
    if (hole == prev_hole) {
      e = ext(prev_t)
      if (e > 0) {
        r = ms / e; sum += r; views++
        if (!lo || r < lo) lo = r
        if (r > hi) hi = r
        printf "%s %-10s BENCH %8.1f ms  dehors %8.1f ms  rapport %.3f\n", hole, $6, ms, e, r
      }
    }
    prev_t = t; prev_hole = hole
  }
  / ms\/image en moyenne/ {
    t = $1 + 0
    for (i = 1; i <= NF; i++) if ($i == "ms/image") ms = $(i - 1) + 0
    if (fps_t) {
      k = 0
      for (i = 0; i < n; i++) if (p[i] > fps_t && p[i] <= t) k++
      if (k) { f = ms / ((t - fps_t) / k * 1000); fsum += f; fn++; if (!flo || f < flo) flo = f; if (f > fhi) fhi = f }
    }
    fps_t = t
  }
  END {
    if (views) printf "BENCH / dehors : moyenne %.3f, de %.3f à %.3f sur %d vues\n", sum / views, lo, hi, views
    else print "BENCH / dehors : aucune vue mesurable"
    if (fn) printf "QUORVANE_FPS / dehors : moyenne %.3f, de %.3f à %.3f sur %d lignes\n", fsum / fn, flo, fhi, fn
  }' "$work/log"
