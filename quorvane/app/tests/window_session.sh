# Sourced by the real-window tests: a fresh home in the output folder, the
# game started in a real window on the virtual X server, screenshots, keys
# sent one at a time, and the checks of a clean end.
# Set `out` first; then `start_game ARGS…`, `wait_window`, `key` (or `tap`), `shot`,
# `fail`, `wait_exit` (or `wait_end` when the exit code is checked).
#
# Nothing here waits on the clock: the machine is often heavily loaded, and
# a slow game is still a working one. The game logs the frames it draws
# ("images dessinées : N", QUORVANE_FRAME_LOG), and every wait goes on for
# as long as it makes progress:
#   wait_for [--frames N] WHAT CMD…  runs CMD until it succeeds; WHAT says
#                        what failed if it never does. With --frames, gives
#                        up (status 1) once N frames more have been drawn,
#                        for the caller to press its key again.
#   wait_frames N        until N frames more have been drawn (a key sent
#                        before is then seen, a page asked for drawn).
#   frames_drawn         the frames drawn so far.
#   check_progress WHAT  fails at once when the game has ended, or has drawn
#                        nothing and logged nothing for a while (below).
#   wait_port            the port the game listens on, in `port`: started
#                        with `--port 0`, each game gets a free one of its
#                        own from the system, however many tests run at once.
#   lm_shot N …          one launch-monitor shot on `port`, until it is played
#                        (`lm_shot_message N …`: its message alone).
# A wait fails with a French message when the game ends; when it draws no
# frame, logs no line and uses no processor time for $stall_limit seconds
# (stopped, or stuck waiting); when it only computes, drawing and logging
# nothing, for $busy_limit seconds; and after $patience seconds of progress
# without what it waits for. QUORVANE_TEST_STALL, QUORVANE_TEST_BUSY and
# QUORVANE_TEST_PATIENCE change them.
rm -rf "$out"
mkdir -p "$out/home"
export HOME="$out/home"
unset APPDATA || true
export SDL_AUDIODRIVER=dummy
export QUORVANE_FRAME_LOG=1

stall_limit=${QUORVANE_TEST_STALL:-30}
busy_limit=${QUORVANE_TEST_BUSY:-300}
patience=${QUORVANE_TEST_PATIENCE:-900}
game_log="$out/game.log"  # the game's standard error, and its output unless `game_out` is set
game_out=""
game_cwd=""               # where the game starts (the test's own folder when empty)
who="le jeu"              # what the failures name: the process in `pid`
pid=""
_progress_mark=""
_progress_at=0
_busy_cpu=""
_busy_at=0
_state=""

here_session=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A failure inside a command substitution ends the whole test.
trap 'exit 1' USR1

shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$1.png"; }

# Ends the game, even a stopped one.
stop_game() {
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  kill -CONT "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

fail() {
  {
    echo "ÉCHEC : $1"
    shot echec || true
    stop_game
    echo "--- journal (sans ses lignes d'images ; $(frames_drawn) images dessinées) ---"
    grep -av "images dessinées : " "$game_log" 2>/dev/null || true
    if [ -n "$game_out" ]; then
      echo "--- sortie ---"
      cat "$game_out"
    fi
  } >&2
  [ "$BASHPID" = "$$" ] || kill -USR1 $$
  exit 1
}

start_game() {
  _progress_mark=""
  _progress_at=$SECONDS
  if [ -n "$game_out" ]; then
    (cd "${game_cwd:-.}" && exec "$@") > "$game_out" 2> "$game_log" &
  else
    (cd "${game_cwd:-.}" && exec "$@") > "$game_log" 2>&1 &
  fi
  pid=$!
}

frames_drawn() {
  local line
  line=$(tac "$game_log" 2>/dev/null | grep -a -m1 -o "images dessinées : [0-9]*" || true)
  echo "${line##* }" | sed 's/^$/0/'
}
# Lines of frames logged so far: each one stands for one frame or more.
frame_lines() {
  local n
  n=$(grep -ac "images dessinées : " "$game_log" 2>/dev/null || true)
  echo "${n:-0}"
}

# The game's processor time (clock ticks) and state letter ("T": stopped).
_process_times() {
  local stat
  stat=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null) || return 1
  read -r _state _ _ _ _ _ _ _ _ _ _ _utime _stime _ <<< "$stat"
}

check_progress() {
  local what=$1 cpu=""
  # A game that has ended but is not yet reaped is a zombie ("Z").
  _state=""
  _process_times && cpu=$((_utime + _stime))
  if ! kill -0 "$pid" 2>/dev/null || [ "$_state" = Z ]; then
    local code=0 x
    # Only the test's own shell can read the code (not a command substitution).
    if [ "$BASHPID" = "$$" ]; then wait "$pid" 2>/dev/null || code=$?; else code="?"; fi
    xdotool getdisplaygeometry >/dev/null 2>&1 && x="répond" || x="ne répond plus"
    pid=""
    fail "$who s'est arrêté (code $code ; le serveur X $DISPLAY $x) : $what"
  fi
  _check_stall "$what" "$cpu"
}

# The stall and busy limits alone (CPU: the game's processor time, read just
# before): a game that ended meanwhile is the caller's to judge.
_check_stall() {
  local what=$1 cpu=$2
  local size out_size=0
  size=$(stat -c %s "$game_log" 2>/dev/null || echo 0)
  [ -n "$game_out" ] && out_size=$(stat -c %s "$game_out" 2>/dev/null || echo 0)
  local mark="$size $out_size"
  if [ "$mark" != "$_progress_mark" ]; then
    _progress_mark=$mark
    _progress_at=$SECONDS
    _busy_cpu=$cpu
    _busy_at=$SECONDS
    return 0
  fi
  # Nothing drawn, nothing logged: loading on a loaded machine, as long as
  # the processor time grows; stopped or stuck when it does not.
  if [ "$cpu" != "$_busy_cpu" ]; then
    _busy_cpu=$cpu
    _busy_at=$SECONDS
  fi
  local quiet=$((SECONDS - _progress_at)) idle=$((SECONDS - _busy_at)) state=""
  [ "$_state" = T ] && state=", processus suspendu"
  [ $idle -ge "$stall_limit" ] &&
    fail "$who ne progresse plus (ni image dessinée, ni ligne au journal, ni calcul depuis $idle s$state ; $(frames_drawn) images en tout) : $what"
  [ $quiet -ge "$busy_limit" ] &&
    fail "$who calcule sans rien dessiner ni journaliser depuis $quiet s ($(frames_drawn) images en tout) : $what"
  return 0
}

wait_for() {
  local budget=""
  if [ "$1" = --frames ]; then
    budget=$2
    shift 2
  fi
  local what=$1 start=$SECONDS first
  shift
  first=$(frame_lines)
  until "$@"; do
    # Ended since CMD was run: what it did up to its end (its end itself
    # included) still counts before the end fails the wait. The end is only
    # judged here, after CMD has looked once more: a game ending between two
    # looks is never taken for a failure.
    if _game_ended; then
      "$@" && break
      check_progress "$what"
    fi
    local cpu=""
    _state=""
    _process_times && cpu=$((_utime + _stime))
    _check_stall "$what" "$cpu"
    [ -n "$budget" ] && [ $(($(frame_lines) - first)) -ge "$budget" ] && return 1
    [ $((SECONDS - start)) -ge "$patience" ] &&
      fail "$what (rien après $patience s, bien que $who progresse : $(frames_drawn) images)"
    sleep 0.2
  done
  return 0
}

# The TCP port the game listens on: the listening socket among its own.
_listen_port() {
  local fd link inodes=" " local_address state inode
  for fd in "/proc/$pid/fd/"*; do
    link=$(readlink "$fd" 2>/dev/null) || continue
    [[ $link == "socket:["*"]" ]] && inodes+="${link//[^0-9]/} "
  done
  while read -r _ local_address _ state _ _ _ _ _ inode _; do
    [ "$state" = 0A ] && [[ $inodes == *" $inode "* ]] || continue
    port=$((16#${local_address##*:}))
    return 0
  done < <(cat "/proc/$pid/net/tcp" "/proc/$pid/net/tcp6" 2>/dev/null)
  return 1
}
wait_port() { wait_for "le jeu n'écoute sur aucun port" _listen_port; }

_frame_lines_reach() { [ "$(frame_lines)" -ge "$1" ]; }
_game_ended() { ! kill -0 "$pid" 2>/dev/null || [ "$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)" = Z ]; }
wait_frames() {
  local n=${1:-2}
  wait_for "aucune image de plus" _frame_lines_reach $(($(frame_lines) + n))
}

_window_found() {
  win=$(xdotool search --name "Quorvane" 2>/dev/null | head -1 || true)
  [ -n "$win" ]
}
# The game's window, focused, once it has drawn FRAMES frames (3).
wait_window() {
  wait_for "pas de fenêtre" _window_found
  xdotool windowfocus --sync "$win" || true
  wait_frames "${1:-3}"
}

# One key at a time, each seen before the next: a software GPU draws a few
# frames a second, and two presses of one key within a frame count once.
# The second frame begun after the key has seen it; what it drew is on
# screen a frame later, and a page's entrance takes one more.
# The game may end on it (the key that quits): `wait_exit` judges that.
_key_seen() { _game_ended || _frame_lines_reach "$1"; }
# tap KEY [FRAMES]: the key, then FRAMES frames (2: seen, not yet on screen).
tap() {
  xdotool key "$1"
  local until=$(($(frame_lines) + ${2:-2}))
  wait_for "la touche $1 sans image après elle" _key_seen "$until"
}
key() { tap "$1" 4; }

# The game has ended by itself; its exit code in `code`.
wait_end() {
  local what="le jeu ne s'est pas fermé"
  wait_for "${1:-$what}" _game_ended
  code=0
  wait "$pid" 2>/dev/null || code=$?
  pid=""
}

# After the key that quits: the game has ended by itself, within FRAMES
# frames (600), with code 0 and no error logged. (An unattended run, which
# draws for as long as it plays, is awaited with `wait_end`.)
wait_exit() {
  wait_for --frames "${1:-600}" "le jeu ne s'est pas fermé" _game_ended || fail "le jeu ne s'est pas fermé"
  wait_end
  [ "$code" -eq 0 ] || fail "code de sortie non nul ($code)"
  grep -qi "erreur\|rendu impossible" "$game_log" && fail "erreur dans le journal"
  return 0
}

# What the screen shows: the box of the flat panel of colour R G B
# [tolerance [run]] ("x0 y0 x1 y1 W H", or "none"; panel_box.py), the
# picture kept as NAME.png.
look() {
  local name=$1
  shift
  xwd -root -silent | xwdtopnm 2>/dev/null > "$out/$name.ppm"
  python3 "$here_session/panel_box.py" "$out/$name.ppm" "$@"
  pnmtopng < "$out/$name.ppm" > "$out/$name.png"
  rm -f "$out/$name.ppm"
}

# The round is on screen: its sky (wide runs, never in the menus), a band at
# least an eighth of the picture high (a light line of a menu page has the
# sky's colour too, on a few rows). The picture is kept as NAME.png.
is_round() {
  local box w h
  read -r w h < <(xdotool getdisplaygeometry)
  box=$(look "$1" 100:200 140:220 150:255 0 $((w / 5)))
  [ "$box" != "none" ] || return 1
  read -r _ y0 _ y1 _ <<< "$box"
  [ $((y1 - y0)) -ge $((h / 8)) ]
}
_not_round() { ! is_round "$1"; }

# The round on screen after the key that starts it (NAME.png). The launch
# page's gold "Jouer" button pulses, so its page never settles: while it is
# still there long after the key, the key was lost and is pressed again.
wait_round() {
  local w h start=$SECONDS
  read -r w h < <(xdotool getdisplaygeometry)
  until wait_for --frames 40 "la partie ne démarre pas ($1)" is_round "$1"; do
    [ $((SECONDS - start)) -ge "$patience" ] && fail "la partie ne démarre pas ($1, rien après $patience s)"
    if [ "$(look "$1-lancer" 200:255 150:215 40:110 0 $((w / 8)))" != "none" ]; then
      xdotool key Return
    fi
  done
  wait_frames 3
}
# The menu back: no sky (NAME.png).
wait_menu() {
  wait_for "le menu ne revient pas ($1)" _not_round "$1"
  wait_frames 3
}

# One Open Connect shot to the game's `port`: lm_shot NUMBER SPEED VLA HLA
# SPIN AXIS [CLUB] (ball speed in mph, angles in degrees, spin in rpm, club
# speed in mph, 88). Sent again while the game says the ball is still moving
# (and when the game did not answer it within its frames); then the wait for
# its flight and the pause after it, as long as the software GPU needs.
# The shot's message, with the same arguments.
lm_shot_message() {
  printf '{"DeviceID":"Banc LM","Units":"Yards","ShotNumber":%s,"APIversion":"1","BallData":{"Speed":%s,"VLA":%s,"HLA":%s,"TotalSpin":%s,"SpinAxis":%s},"ClubData":{"Speed":%s},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,"LaunchMonitorIsReady":true}}' \
    "$1" "$2" "$3" "$4" "$5" "$6" "${7:-88}"
}
_send_lm_shot() {
  exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "port $port fermé"
  lm_shot_message "$@" >&3
  wait_frames 3
  exec 3<&- 3>&-
}
_shots_logged() { grep -ac "capteur : coup $1 " "$game_log" || true; }
_shot_answered() { [ "$(_shots_logged "$1")" -gt "$2" ]; }
_shot_played() { grep -aq "capteur : coup $1 joué" "$game_log"; }
lm_shot() {
  local n=$1 start=$SECONDS seen
  until _shot_played "$n"; do
    [ $((SECONDS - start)) -ge "$patience" ] && fail "le coup $n n'a jamais été joué (rien après $patience s)"
    seen=$(_shots_logged "$n")
    _send_lm_shot "$@"
    wait_for --frames 100 "le coup $n sans réponse" _shot_answered "$n" "$seen" || continue
    # Not played (the ball still moving): its flight and roll go on first.
    _shot_played "$n" || wait_frames 20
  done
}
