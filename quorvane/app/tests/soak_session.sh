# Sourced by the long-session checks (memory_soak_xvfb.sh, and
# bench/game_memory_soak.sh), on top of window_session.sh: the game in a real
# window on the virtual X server, launch-monitor shots over TCP and the
# camera key, and the game's own progress read from its log. The game
# reports its renderer's holdings (live Vulkan objects, its tables) every
# SOAK_REPORT seconds of its clock.
# Set `out` (a fresh folder) first; then `soak_start GAME range|COURSE`,
# `soak_window`, and `soak_play_until N` (or SOAK_IDLE=1: nobody plays).
# On a course four players share the round, so that it lasts the whole
# session: the shots go on being played, holes change, nobody has finished.
. "$(dirname "${BASH_SOURCE[0]}")/window_session.sh"

soak_report=${SOAK_REPORT:-15}

soak_start() {
  local game=$1 where=$2
  shots_sent=0
  if [ "$where" = range ]; then
    set -- --range
  else
    set -- --course "$where" --player "Joueur A" --player "Joueur B" --player "Joueur C" --player "Joueur D"
  fi
  QUORVANE_WINDOW=1280x720 QUORVANE_VK_REPORT=$soak_report start_game "$game" "$@" --port 0 --graphics "${SOAK_GRAPHICS:-low}"
  wait_port
}

soak_fail() {
  {
    echo "--- mémoire (s, Kio) ---"
    cat "$out/memory.txt" 2>/dev/null
  } >&2
  fail "$1"
}

# Resident plus swapped-out memory of the game (KiB): a loaded machine that
# pages the game out must not hide what it holds.
soak_footprint() { awk '/^VmRSS/{r=$2} /^VmSwap/{s=$2} END{print r+s}' "/proc/$pid/status"; }
soak_reports() { grep -ac "objets Vulkan vivants" "$game_log" 2>/dev/null || true; }
# The live Vulkan objects of report N, without the memory they hold (buffers
# sized to what a frame draws come and go).
soak_objects_at() { grep -a "objets Vulkan vivants" "$game_log" | sed -n "${1}p" | sed 's/.*objets Vulkan vivants : //; s/ ; mémoire.*//'; }
# The same without the pipelines and the total: pipelines are a cache made
# at the first draw of each combination (a material first seen in a new
# camera view), bounded by those combinations.
soak_fixed_objects_at() { soak_objects_at "$1" | sed 's/^[0-9]* (//; s/, pipelines [0-9]*,/,/; s/)$//'; }
soak_pipelines_at() { soak_objects_at "$1" | sed -n 's/.*, pipelines \([0-9]*\),.*/\1/p'; }

soak_window() { wait_window; }

soak_count_shots() {
  while _shot_played $((shots_sent + 1)); do shots_sent=$((shots_sent + 1)); done
}

# The next shot (ball speed mph, angles in degrees, spin rpm), sent again at
# each turn until the game has played it: it refuses shots while a ball
# still moves.
soak_send_shot() {
  soak_count_shots
  local n=$((shots_sent + 1))
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  lm_shot_message "$n" $((90 + (n * 7) % 40)) 14.5 "$(((n % 5) - 2)).5" 5200 3.0 80 >&3
  exec 3<&- 3>&-
}

# Until the game has logged report N: a shot tried and, every third turn,
# the camera cycled, at a human pace (SOAK_IDLE=1: nothing). As long as the
# game makes progress, however slowly the machine lets it. With
# `soak_samples` set to a file, each turn adds "N KIB" to it: the game's
# memory while it worked towards report N.
soak_samples=""
soak_play_until() {
  local want=$1 turn=0
  until [ "$(soak_reports)" -ge "$want" ]; do
    check_progress "le rapport $want ne vient pas"
    [ -n "$soak_samples" ] && echo "$want $(soak_footprint)" >>"$soak_samples"
    turn=$((turn + 1))
    if [ -z "${SOAK_IDLE:-}" ]; then
      soak_send_shot 2>/dev/null || true
      if [ $((turn % 3)) -eq 0 ]; then
        xdotool windowfocus "$win" 2>/dev/null || true
        xdotool key c 2>/dev/null || true
      fi
    fi
    sleep 2
  done
}

# The median of the readings on standard input: the memory of a frame in
# flight comes and goes (buffers sized to what it draws, the allocator's
# arenas), a passing peak counts for nothing.
soak_median() { sort -n | awk '{v[NR]=$1} END{if (NR) print v[int((NR + 1) / 2)]}'; }
# The median of the samples taken while the game worked towards reports
# FROM..TO.
_soak_samples_of() { awk -v a="$1" -v b="$2" '$1>=a && $1<=b {print $2}' "$soak_samples"; }
soak_median_of() { _soak_samples_of "$1" "$2" | soak_median; }
# The lowest of them.
soak_floor_of() { _soak_samples_of "$1" "$2" | sort -n | head -n 1; }
