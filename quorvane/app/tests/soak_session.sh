# Sourced by the long-session checks (memory_soak_xvfb.sh, and
# bench/game_memory_soak.sh): the game in a real window on the virtual X
# server, launch-monitor shots over TCP and the camera key, and the game's
# own progress read from its log. The game reports its renderer's holdings
# (live Vulkan objects, its tables) every SOAK_REPORT seconds of its clock.
# Set `out` (a fresh folder) first; then `soak_start GAME range|COURSE`,
# `soak_window`, and `soak_play_until N` (or SOAK_IDLE=1: nobody plays).

soak_report=${SOAK_REPORT:-15}

soak_start() {
  local game=$1 where=$2
  rm -rf "$out"
  mkdir -p "$out/home"
  soak_port=$((20000 + ($$ + RANDOM) % 20000))
  log="$out/game.log"
  shots_sent=0
  if [ "$where" = range ]; then set -- --range; else set -- --course "$where"; fi
  HOME="$out/home" SDL_AUDIODRIVER=dummy QUORVANE_WINDOW=1280x720 QUORVANE_VK_REPORT=$soak_report \
    "$game" "$@" --port "$soak_port" --graphics low >"$log" 2>&1 &
  pid=$!
}

soak_fail() {
  echo "ÉCHEC : $1"
  kill "$pid" 2>/dev/null
  echo "--- mémoire (s, Kio) ---"
  cat "$out/memory.txt" 2>/dev/null
  echo "--- journal (fin) ---"
  tail -n 40 "$log"
  exit 1
}
soak_alive() { kill -0 "$pid" 2>/dev/null || soak_fail "le jeu s'est arrêté"; }

# Resident plus swapped-out memory of the game (KiB): a loaded machine that
# pages the game out must not hide what it holds.
soak_footprint() { awk '/^VmRSS/{r=$2} /^VmSwap/{s=$2} END{print r+s}' "/proc/$pid/status"; }
soak_reports() { grep -c "objets Vulkan vivants" "$log" 2>/dev/null || true; }
# The live Vulkan objects of report N, without the memory they hold (buffers
# sized to what a frame draws come and go).
soak_objects_at() { grep "objets Vulkan vivants" "$log" | sed -n "${1}p" | sed 's/.*objets Vulkan vivants : //; s/ ; mémoire.*//'; }
# The same without the pipelines and the total: pipelines are a cache made
# at the first draw of each combination (a material first seen in a new
# camera view), bounded by those combinations.
soak_fixed_objects_at() { soak_objects_at "$1" | sed 's/^[0-9]* (//; s/, pipelines [0-9]*,/,/; s/)$//'; }
soak_pipelines_at() { soak_objects_at "$1" | sed -n 's/.*, pipelines \([0-9]*\),.*/\1/p'; }

soak_window() {
  soak_win=""
  for _ in $(seq 1 600); do
    soak_alive
    soak_win=$(xdotool search --name "Quorvane" 2>/dev/null | head -1 || true)
    [ -n "$soak_win" ] && return 0
    sleep 0.5
  done
  soak_fail "pas de fenêtre"
}

soak_count_shots() {
  while grep -q "capteur : coup $((shots_sent + 1)) joué" "$log"; do shots_sent=$((shots_sent + 1)); done
}

# The next shot (ball speed mph, angles in degrees, spin rpm), sent again at
# each turn until the game has played it: it refuses shots while a ball
# still moves.
soak_send_shot() {
  soak_count_shots
  local n=$((shots_sent + 1))
  exec 3<>"/dev/tcp/127.0.0.1/$soak_port" || return 1
  printf '{"DeviceID":"Banc LM","Units":"Yards","ShotNumber":%s,"APIversion":"1","BallData":{"Speed":%s,"VLA":14.5,"HLA":%s.5,"TotalSpin":5200,"SpinAxis":3.0},"ClubData":{"Speed":80},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,"LaunchMonitorIsReady":true}}' \
    "$n" $((90 + (n * 7) % 40)) $(((n % 5) - 2)) >&3
  exec 3<&- 3>&-
}

# Until the game has logged report N: a shot tried and, every third turn,
# the camera cycled, whatever the machine's pace (SOAK_IDLE=1: nothing).
soak_play_until() {
  local want=$1 turn=0
  for _ in $(seq 1 6000); do
    soak_alive
    [ "$(soak_reports)" -ge "$want" ] && return 0
    turn=$((turn + 1))
    if [ -z "${SOAK_IDLE:-}" ]; then
      soak_send_shot 2>/dev/null || true
      if [ $((turn % 3)) -eq 0 ]; then
        xdotool windowfocus "$soak_win" 2>/dev/null || true
        xdotool key c 2>/dev/null || true
      fi
    fi
    sleep 2
  done
  soak_fail "le rapport $want n'est jamais venu"
}

# The median of three readings: one frame's passing peak counts for nothing.
soak_median3() { sort -n | sed -n 2p; }
