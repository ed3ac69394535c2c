#!/usr/bin/env bash
# A long session in a real window (run under xvfb-run): the game on the
# range or in a round on a course, launch-monitor shots sent over TCP and the
# camera cycled ("c") all along. After the warm-up, the process's memory
# (resident plus swapped out) must stay within 5 MiB over the measured span
# (the median of its first three reports' samples against its last three's),
# and the renderer's live Vulkan objects must be as many at the end as after
# the warm-up, kind by kind; pipelines, a cache made at the first draw of
# each combination, may grow by a few (a material first seen in a new view).
# Shots must go on being played over the measured span. Progress is the
# game's own: its reports come every SOAK_REPORT seconds of its clock, and
# the waits last as long as it draws (window_session.sh).
#
# Usage: memory_soak_xvfb.sh GAME OUT range|COURSE_DIR
# SOAK_WARMUP and SOAK_SPAN: seconds of the game's clock (defaults 45 on the
# range, 180 on a course, and 150; the clock moves at most 0.25 s a frame).
set -uo pipefail
game=$1
out=$2
where=$3
# On a course the first few minutes keep showing the round from places not
# seen before (each landing, each player's turn), which the driver compiles
# for once: the warm-up lasts longer there.
if [ "$where" = range ]; then warmup=${SOAK_WARMUP:-45}; else warmup=${SOAK_WARMUP:-180}; fi
span=${SOAK_SPAN:-150}
limit_kib=$((5 * 1024))
. "$(dirname "$0")/soak_session.sh"

soak_start "$game" "$where"
soak_window
# The first report comes with the first frame, then one every period. The
# game's memory is sampled at each turn, and each report's span is read as
# the median of its samples. The warm-up lasts at least SOAK_WARMUP seconds,
# then until three spans in a row hold within 1 MiB: the first views, shots
# and hole events each compile what they draw once (pipelines, the software
# driver's shader variants). Memory that never settles within SOAK_SETTLE
# seconds more (300) is itself the failure.
soak_samples="$out/samples.txt"
: >"$soak_samples"
first=$((warmup / soak_report + 1))
settle_last=$((first + ${SOAK_SETTLE:-300} / soak_report))
soak_play_until "$first"
: >"$out/warmup.txt"
for n in $(seq "$first" "$settle_last"); do
  [ "$n" -gt "$first" ] && soak_play_until "$n"
  echo "$(((n - 1) * soak_report)) $(soak_median_of "$n" "$n")" >>"$out/warmup.txt"
  if [ "$(wc -l <"$out/warmup.txt")" -ge 3 ] &&
     tail -n 3 "$out/warmup.txt" | awk '{v[NR]=$2} END{lo=v[1]; hi=v[1]; for(i=2;i<=3;i++){if(v[i]<lo)lo=v[i]; if(v[i]>hi)hi=v[i]} exit !(hi-lo<1024)}'; then
    break
  fi
  [ "$n" -lt "$settle_last" ] || { cat "$out/warmup.txt" >"$out/memory.txt"; soak_fail "la mémoire ne se stabilise pas pendant la mise en route"; }
done
first=$n
last=$((first + span / soak_report))
echo "mise en route : $(((first - 1) * soak_report)) s de l'horloge du jeu"
start_objects=$(soak_objects_at "$first")
start_fixed=$(soak_fixed_objects_at "$first")
start_pipelines=$(soak_pipelines_at "$first")
soak_count_shots
start_shots=$shots_sent
: >"$out/memory.txt"
shot debut
for n in $(seq $((first + 1)) "$last"); do
  soak_play_until "$n"
  echo "$(((n - first) * soak_report)) $(soak_median_of "$n" "$n")" >>"$out/memory.txt"
done
end_objects=$(soak_objects_at "$last")
end_fixed=$(soak_fixed_objects_at "$last")
end_pipelines=$(soak_pipelines_at "$last")
soak_count_shots
shot fin
stop_game

# The first three spans measured against the last three, each side the
# median of all its samples: a slope shows, a frame's passing peak does not.
at_start=$(soak_median_of $((first + 1)) $((first + 3)))
at_end=$(soak_median_of $((last - 2)) "$last")
growth=$((at_end - at_start))
echo "mémoire (s, Kio) :"
cat "$out/memory.txt"
echo "coups joués : $shots_sent, dont $((shots_sent - start_shots)) après la mise en route ; croissance : $growth Kio"
echo "objets Vulkan après la mise en route : $start_objects"
echo "objets Vulkan à la fin : $end_objects"
[ $((shots_sent - start_shots)) -ge 3 ] || soak_fail "trop peu de coups joués après la mise en route ($((shots_sent - start_shots)))"
[ "$growth" -lt "$limit_kib" ] || soak_fail "la mémoire a grandi de $growth Kio (limite $limit_kib)"
[ "$start_fixed" = "$end_fixed" ] || soak_fail "objets Vulkan vivants : « $start_objects » puis « $end_objects »"
[ "$end_pipelines" -le $((start_pipelines + 4)) ] || soak_fail "pipelines : $start_pipelines puis $end_pipelines"
grep -qi "rendu impossible" "$game_log" && soak_fail "erreur de rendu au journal"
echo "1 passed, 0 failed"
