#!/usr/bin/env bash
# Every window of the menus and the round whole and clear of the others at one
# window size, read from the game's own account of its layout (the log lines
# of QUORVANE_DEBUG=interface, checked by layout_check.py), not from pictures:
# home with eight players of 27-character names, the wizard to its launch
# step, a round with a message while the minimap shows and the scorecard, a
# cart trip after a launch-monitor shot, an online round hosted on a relay of
# our own with its overlay, and the practice range with the dispersion window
# over real launch-monitor shots. Every layout the game reports must keep
# its windows on the screen and apart, its message lines visible. Each stage
# is photographed (for a person to look at too), its game's log kept under
# the stage's name.
# Every wait is on the progress of the games (window_session.sh): a key or a
# click that brings nothing within its frames is given again.
# Usage: layout_xvfb.sh <game> <relay> <source folder> <output folder> <W>x<H>
set -euo pipefail
game=$1
relay_exe=$2
src=$3
out=$4
size=$5
here=$(cd "$(dirname "$0")" && pwd)
course="$src/assets/courses/trois-chenes"
. "$here/window_session.sh"
export QUORVANE_WINDOW=$size
export QUORVANE_MENU_NO3D=1  # the preview picture behind the menu: a software GPU flies too slowly
export QUORVANE_DEBUG="${QUORVANE_DEBUG:+$QUORVANE_DEBUG,}interface"

# Frames a key or a click has to bring what it should before it is given
# again: it is seen within two, and a page's entrance takes a few more.
retry_frames=40

# The processes of the test: the stage's game (also in `pid`, which the
# checks of another process hide for a while), the online guest's game and
# the relay. All are ended however the test ends.
game_pid=""
guest_pid=""
guest_log="$out/invite.log"
guest_who="le jeu invité"
relay_pid=""
relay_log="$out/relais.log"
relay_who="le relais"
end_all() {
  local p
  for p in "$game_pid" "$guest_pid" "$relay_pid"; do
    local pid=$p
    stop_game
  done
}
trap end_all EXIT

# Eight players of 27 characters, the cart between shots, the launch-monitor
# port picked by the system.
mkdir -p "$HOME/.config/quorvane"
python3 - > "$HOME/.config/quorvane/config.json" <<'EOF'
import json
names = [("Jean-Baptiste Delacroix-Mo%d" % i)[:27] for i in range(8)]
players = [{"name": n, "handicap": 27.0, "team": 0, "tee": None, "left_handed": False} for n in names]
print(json.dumps({"settings": {"game": {"players": players}, "course": 0, "travel": "Cart", "port": 0}}))
EOF

# A stage's game, its log NAME in the output folder, in its window.
start_stage() {
  game_log="$out/$1"
  shift
  start_game "$@"
  game_pid=$pid
  wait_window
  wait_port
}
# Every layout the stage's game reported holds; the game ended.
end_stage() {
  layouts_hold "$1"
  stop_game
  wait "$pid" 2>/dev/null || true
  pid=""
  game_pid=""
}

# The checks of window_session.sh aimed at another process of the test than
# the game in `pid`: CMD… run with PREFIX_pid, its log PREFIX_log and its name
# PREFIX_who in their place, its marks of progress kept in PREFIX_marks.
aimed_at() {
  local -n a_pid=$1_pid a_marks=$1_marks
  local pid=$a_pid game_log game_out="" who _progress_mark _progress_at _busy_cpu _busy_at _state
  local -n a_log=$1_log a_who=$1_who
  game_log=$a_log
  who=$a_who
  shift
  IFS='|' read -r _progress_mark _progress_at _busy_cpu _busy_at <<< "$a_marks"
  "$@"
  a_marks="$_progress_mark|$_progress_at|$_busy_cpu|$_busy_at"
}
# A process of the test started in the background: PREFIX, then the command.
start_other() {
  local -n o_pid=$1_pid o_log=$1_log o_marks=$1_marks
  shift
  "$@" > "$o_log" 2>&1 &
  o_pid=$!
  o_marks="|$SECONDS||$SECONDS"
}

# Checks run while the stage's game is awaited (the online guest and relay).
also_check=""

# Lines of the log so far.
log_lines() { wc -l < "$game_log"; }
# How many times the log has LINE.
logged() { grep -ac -- "$1" "$game_log" || true; }
_logged_more() { [ "$(logged "$1")" -gt "$2" ]; }

# Every layout reported so far holds (one that does not fails at once, with
# its faults), and one after line FROM shows every NAME: layout_shows WHAT
# FROM NAME…
layout_shows() {
  local what=$1 from=$2 result code=0
  shift 2
  [ -z "$also_check" ] || $also_check "$what"
  result=$(python3 "$here/layout_check.py" "$game_log" "$from" "$@") || code=$?
  [ "$code" = 1 ] && fail "$what : $(echo "$result" | tail -n +2 | head -5)"
  [ "$code" = 0 ]
}
layouts_hold() { layout_shows "$1" 0; }

# A layout showing every NAME, awaited: expect_layout WHAT NAME…
expect_layout() {
  local what=$1
  shift
  wait_for "$what : pas de disposition avec $*" layout_shows "$what" 0 "$@"
}

# What ACTION (a command) must bring: a layout showing every NAME since the
# first try, awaited; ACTION done again when the game has drawn its frames
# without it (a key lost by a page's entrance or a loaded machine).
# Args: ACTION WHAT NAME…
act_for() {
  local action=$1 what=$2 start=$SECONDS from
  shift 2
  from=$(log_lines)
  $action
  until wait_for --frames "$retry_frames" "$what : pas de disposition avec $*" layout_shows "$what" "$from" "$@"; do
    [ $((SECONDS - start)) -ge "$patience" ] && fail "$what : pas de disposition avec $* (rien après $patience s)"
    echo "$what : « $action » refait après $retry_frames images sans effet" >&2
    $action
  done
}
press_for() {
  local key=$1
  shift
  act_for "xdotool key $key" "$@"
}
# A click at the middle of the box NAME of the last layout that shows it,
# the pointer seen there first and the button held for frames.
click_box() {
  local name=$1 box x0 y0 x1 y1
  box=$(grep -ao -- "#$name@[0-9,]*" "$game_log" | tail -1 | cut -d@ -f2)
  [ -n "$box" ] || fail "pas de « $name » à cliquer"
  IFS=, read -r x0 y0 x1 y1 <<< "$box"
  xdotool mousemove $(((x0 + x1) / 2)) $(((y0 + y1) / 2))
  wait_frames 2
  xdotool mousedown 1
  wait_frames 2
  xdotool mouseup 1
}
click_for() {
  local name=$1
  shift
  act_for "click_box $name" "$@"
}

# ---- The menus and a round from the wizard ----
start_stage menu.log "$game" --courses "$src/assets/courses"
expect_layout "l'accueil" "accueil/version" "accueil/touches" "accueil/joueurs"
shot 01-accueil
press_for Return "l'assistant" "assistant/étape 1"
press_for Return "les joueurs" "assistant/étape 2"
press_for Return "le format" "assistant/étape 3"
press_for Return "les conditions" "assistant/étape 4"
press_for Return "l'étape Lancer" "assistant/étape 5" "lancer/bouton" "lancer/Joueurs" "lancer/Jeu"
shot 02-lancer
press_for Return "la partie" partie lm Carte
# A launch monitor that connects: its message while the minimap shows. The
# round's first messages go first, so that the one shown is the connection's.
_no_message() {
  layouts_hold "les messages du début de partie"
  [[ $(grep -a "interface " "$game_log" | tail -1) != *" toasts@"* ]]
}
wait_for "les messages du début de partie restent affichés" _no_message
from=$(log_lines)
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "port $port fermé"
wait_for "le message sous la carte : pas de disposition avec son message" \
  layout_shows "le message sous la carte" "$from" partie Carte toasts "toasts/0"
shot 03-message
exec 3<&- 3>&-
press_for Tab "la carte de score" scorecard
shot 04-carte-de-score
press_for Tab "la carte de score fermée" partie Carte
end_stage "les menus et la partie"

# ---- A cart trip after a launch-monitor shot ----
start_stage trajet.log "$game" --course "$course" --player "Jean-Baptiste Delacroix-Mo9" --travel cart --port 0
expect_layout "la partie du trajet" partie lm Carte
trips=$(logged "trajet Cart")
lm_shot 1 70 18 0.5 5200 1.0 80
wait_for "le trajet : « trajet Cart » jamais écrit" _logged_more "trajet Cart" "$trips"
expect_layout "le trajet" partie Carte trajet shot
shot 05-trajet
end_stage "le trajet"

# ---- An online round and its overlay ----
start_other relay "$relay_exe" --tcp 127.0.0.1:0
_relay_listens() {
  relay=$(grep -ao "écoute TCP sur 127.0.0.1:[0-9]*" "$relay_log" | head -1 | sed 's/.*sur //' || true)
  [ -n "$relay" ]
}
aimed_at relay wait_for "le relais ne dit pas son port" _relay_listens
# Once it listens, the relay logs nothing and computes nothing while it
# waits: alive and not suspended is all it can show.
relay_running() {
  local state
  state=$(sed 's/^.*) //' "/proc/$relay_pid/stat" 2>/dev/null | cut -c1)
  case $state in
    "" | Z) fail "le relais s'est arrêté : $1" ;;
    T | t) fail "le relais est suspendu : $1" ;;
  esac
}
online_peers() {
  aimed_at guest check_progress "$1"
  relay_running "$1"
}
# A guest in a small window of its own (the room's round starts with two
# players' games), then the host, whose window is checked.
mkdir -p "$out/invite/.config/quorvane"
HOME="$out/invite" QUORVANE_WINDOW=640x360 start_other guest \
  "$game" --relay "$relay" --join-room Salon --graphics low --port 0
also_check=online_peers
start_stage en-ligne.log "$game" --relay "$relay" --host-room Salon --course "$course" --port 0
_online_started() {
  online_peers "le lancement en ligne"
  grep -aq "ONLINE lancement" "$game_log"
}
wait_for "le lancement en ligne : « ONLINE lancement » jamais écrit" _online_started
expect_layout "la partie en ligne" partie lm Carte net_hud
# The host's window over the guest's for its picture.
host_win=$(xdotool search --pid "$pid" --name "Quorvane" 2>/dev/null | head -1 || true)
[ -z "$host_win" ] || xdotool windowraise "$host_win"
wait_frames 3
shot 06-en-ligne
also_check=""
end_stage "la partie en ligne"
aimed_at guest stop_game
guest_pid=""
aimed_at relay stop_game
relay_pid=""

# ---- The practice range, its dispersion and its averages ----
start_stage practice.log "$game" --range --port 0
expect_layout "le practice" partie lm practice_main "boutons/Dispersion"
lm_shot 1 118 16.5 1.5 7000 2.5 80
lm_shot 2 121 15.8 -2.0 6600 -4.0 80
lm_shot 3 115 17.2 0.5 7300 6.0 80
expect_layout "les coups" practice_main shot
click_for "boutons/Dispersion" "la dispersion" practice_main practice_dispersion
click_for "boutons/Moyennes" "les moyennes" practice_main practice_dispersion shot "onglet/Moyennes"
shot 07-practice-dispersion
end_stage "le practice"

echo "1 passed, 0 failed"
