#!/usr/bin/env bash
# A long session in a real window (run under xvfb-run): the game on the
# range or in a round on a course, launch-monitor shots sent over TCP and the
# camera cycled ("c") all along. After the warm-up, the process's memory
# (resident plus swapped out) must not keep rising: the floor it comes back
# to must not climb by 5 MiB over the measured span at the pace it climbs
# through all of it (see the end), and the renderer's live Vulkan objects
# must be as many at the end as after the warm-up, kind by kind; pipelines, a cache made at the first draw of
# each combination, may grow by a few (a material first seen in a new view).
# Shots must go on being played over the measured span. Progress is the
# game's own: its reports come every SOAK_REPORT seconds of its clock, and
# the waits last as long as it draws (window_session.sh).
#
# Usage: memory_soak_xvfb.sh GAME OUT range|COURSE_DIR
# SOAK_WARMUP and SOAK_SPAN: seconds of the game's clock (defaults 180 on the
# range, 420 on a course, and 150; the clock moves at most 0.25 s a frame).
# SOAK_GRAPHICS: the graphics preset, low (the default), medium, high or ultra.
set -uo pipefail
game=$1
out=$2
where=$3
# The first minutes keep showing the ball and the round from places not
# seen before (each landing, each camera, on a course each player's turn);
# the heaviest frame drawn so far sets how much working memory the software
# driver and the allocator keep (steps of 4 to 13 MiB, most of them in the
# first four minutes on a course, two on the range): the warm-up outlasts
# most of them, the judgement below the rest.
if [ "$where" = range ]; then warmup=${SOAK_WARMUP:-180}; else warmup=${SOAK_WARMUP:-420}; fi
span=${SOAK_SPAN:-150}
limit_kib=$((5 * 1024))
. "$(dirname "$0")/soak_session.sh"

soak_start "$game" "$where"
soak_window
# The first report comes with the first frame, then one every period. The
# game's memory is sampled at each turn (about every 2 s).
soak_samples="$out/samples.txt"
: >"$soak_samples"
first=$((warmup / soak_report + 1))
last=$((first + span / soak_report))
soak_play_until "$first"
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
  echo "$(((n - first) * soak_report)) $(soak_floor_of "$n" "$n") $(soak_median_of "$n" "$n")" >>"$out/memory.txt"
done
end_objects=$(soak_objects_at "$last")
end_fixed=$(soak_fixed_objects_at "$last")
end_pipelines=$(soak_pipelines_at "$last")
soak_count_shots
shot fin
stop_game

# The memory moves between a few levels some 10 to 20 MiB apart (what the
# software driver and the allocator hold for the frames in flight comes and
# goes with the view and the machine's pace; the device memory stays the
# same), and can stay at a higher one for minutes. What a session holds is
# the floor it comes back to: the lowest sample of each third of the
# measured span. That floor also climbs in single steps, once, when a frame
# heavier than any before needs more working memory: the C allocator keeps
# what it freed (up to 12 MiB at once in a thread arena, seen at any time
# in the first twelve minutes on a course; the same runs with the allocator
# trimmed every 5 s show no step and no slope). A leak climbs all
# along: the smaller of the two climbs from one third to the next, counted
# for the three thirds, is what the span shows of it; one step counts for
# nothing.
third=$(((last - first) / 3))
floor1=$(soak_floor_of $((first + 1)) $((first + third)))
floor2=$(soak_floor_of $((first + third + 1)) $((first + 2 * third)))
floor3=$(soak_floor_of $((first + 2 * third + 1)) "$last")
rise1=$((floor2 - floor1))
rise2=$((floor3 - floor2))
growth=$((3 * (rise1 < rise2 ? rise1 : rise2)))
echo "mémoire (s, plancher et médiane en Kio) :"
cat "$out/memory.txt"
echo "planchers des trois tiers (Kio) : $floor1 $floor2 $floor3"
echo "coups joués : $shots_sent, dont $((shots_sent - start_shots)) après la mise en route ; croissance continue : $growth Kio"
echo "objets Vulkan après la mise en route : $start_objects"
echo "objets Vulkan à la fin : $end_objects"
[ $((shots_sent - start_shots)) -ge 3 ] || soak_fail "trop peu de coups joués après la mise en route ($((shots_sent - start_shots)))"
[ "$growth" -lt "$limit_kib" ] || soak_fail "la mémoire grandit sans cesse : $growth Kio sur la durée mesurée (limite $limit_kib)"
[ "$start_fixed" = "$end_fixed" ] || soak_fail "objets Vulkan vivants : « $start_objects » puis « $end_objects »"
[ "$end_pipelines" -le $((start_pipelines + 4)) ] || soak_fail "pipelines : $start_pipelines puis $end_pipelines"
grep -qi "rendu impossible" "$game_log" && soak_fail "erreur de rendu au journal"
echo "1 passed, 0 failed"
