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
# is photographed (for a person to look at too).
# Every wait is on the game's progress (its log), with a generous limit for a
# loaded machine; no step waits a fixed time.
# Usage: layout_xvfb.sh <game> <relay> <source folder> <output folder> <W>x<H>
set -euo pipefail
game=$1
relay_exe=$2
src=$3
out=$4
size=$5
here=$(dirname "$0")
course="$src/assets/courses/trois-chenes"

rm -rf "$out"
mkdir -p "$out/home/.config/quorvane"
export HOME="$out/home"
unset APPDATA || true
export SDL_AUDIODRIVER=dummy
export QUORVANE_WINDOW=$size
export QUORVANE_MENU_NO3D=1  # the preview picture behind the menu: a software GPU flies too slowly
export QUORVANE_DEBUG="${QUORVANE_DEBUG:+$QUORVANE_DEBUG,}interface"
port=$((20000 + $$ % 20000))

pid=""
relay_pid=""
guest_pid=""
log=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$guest_pid" ] && kill "$guest_pid" 2>/dev/null || true
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null || true
  return 0
}
trap cleanup EXIT

shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$1.png"; }
fail() {
  echo "ÉCHEC ($size) : $1"
  shot echec || true
  cleanup
  if [ -n "$log" ]; then
    echo "--- journal ($log) ---"
    tail -n 60 "$out/$log"
  fi
  exit 1
}

# Eight players of 27 characters, the cart between shots, the game's own
# launch-monitor port.
python3 - "$port" > "$out/home/.config/quorvane/config.json" <<'EOF'
import json, sys
names = [("Jean-Baptiste Delacroix-Mo%d" % i)[:27] for i in range(8)]
players = [{"name": n, "handicap": 27.0, "team": 0, "tee": None, "left_handed": False} for n in names]
print(json.dumps({"settings": {"game": {"players": players}, "course": 0, "travel": "Cart", "port": int(sys.argv[1])}}))
EOF

# The game started with its log in LOG (a name in the output folder).
start_game() {
  log=$1
  shift
  "$@" > "$out/$log" 2>&1 &
  pid=$!
}
stop_game() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

# Lines of the log so far.
lines() { wc -l < "$out/$log"; }
# How many times the log has LINE.
logged() { grep -c -- "$1" "$out/$log" || true; }

# Every layout reported so far holds; waits (up to SECONDS) for one that
# shows every NAME. Fails at once on a layout that does not hold.
expect_layout() {
  local seconds=$1 what=$2
  shift 2
  local until=$((SECONDS + seconds)) result code
  while :; do
    kill -0 "$pid" 2>/dev/null || fail "le jeu s'est arrêté ($what)"
    code=0
    result=$(python3 "$here/layout_check.py" "$out/$log" 0 "$@") || code=$?
    [ "$code" = 1 ] && fail "$what : $(echo "$result" | tail -n +2 | head -5)"
    [ "$code" = 0 ] && return 0
    [ $SECONDS -ge $until ] && fail "$what : pas de disposition avec $* en ${seconds} s"
    sleep 0.5
  done
}

# Waits (up to SECONDS) for the log to hold LINE more than COUNT times.
wait_logged() {
  local seconds=$1 line=$2 count=$3 what=$4
  local until=$((SECONDS + seconds))
  while [ "$(logged "$line")" -le "$count" ]; do
    kill -0 "$pid" 2>/dev/null || fail "le jeu s'est arrêté ($what)"
    [ $SECONDS -ge $until ] && fail "$what : « $line » jamais écrit"
    sleep 0.5
  done
}

# A key held long enough for a slow frame to see it.
press() {
  xdotool keydown "$1"
  sleep 0.2
  xdotool keyup "$1"
}

# A key that must bring a layout holding NAMEs: pressed, the layout awaited,
# pressed again when a loaded machine (or a page's entrance) lost it.
press_for() {
  local key=$1 what=$2
  shift 2
  local from code
  for _ in 1 2 3 4; do
    from=$(lines)
    press "$key"
    local until=$((SECONDS + 40))
    while [ $SECONDS -lt $until ]; do
      code=0
      python3 "$here/layout_check.py" "$out/$log" "$from" "$@" > /dev/null || code=$?
      [ "$code" = 0 ] && return 0
      [ "$code" = 1 ] && expect_layout 1 "$what"
      sleep 0.5
    done
  done
  fail "$what : la touche $key n'amène pas $*"
}

# A click at the middle of the box NAME of the last layout that shows it.
click_box() {
  local name=$1 box
  box=$(grep -o -- "#$name@[0-9,]*" "$out/$log" | tail -1 | cut -d@ -f2)
  [ -n "$box" ] || fail "pas de « $name » à cliquer"
  IFS=, read -r x0 y0 x1 y1 <<< "$box"
  xdotool mousemove $(((x0 + x1) / 2)) $(((y0 + y1) / 2))
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  xdotool mouseup 1
}

# A window, focused: the game's keys go to it.
focus_window() {
  local win=""
  for _ in $(seq 1 600); do
    win=$(xdotool search --name "Quorvane" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || fail "le jeu s'est arrêté avant d'ouvrir sa fenêtre"
    sleep 0.2
  done
  [ -n "$win" ] || fail "pas de fenêtre"
  xdotool windowfocus --sync "$win" || true
}

# One Open Connect shot (ball speed in mph, angles in degrees, spin in rpm),
# sent again while the game refuses it (a ball still moving), until it is
# played. Args: number speed vla hla spin axis.
lm_shot() {
  local n=$1
  for _ in $(seq 1 60); do
    local seen
    seen=$(logged "capteur : coup $n ")
    exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "port $port fermé"
    printf '{"DeviceID":"Banc LM","Units":"Yards","ShotNumber":%s,"APIversion":"1","BallData":{"Speed":%s,"VLA":%s,"HLA":%s,"TotalSpin":%s,"SpinAxis":%s},"ClubData":{"Speed":80},"ShotDataOptions":{"ContainsBallData":true,"ContainsClubData":true,"LaunchMonitorIsReady":true}}' \
      "$@" >&3
    local until=$((SECONDS + 30))
    while [ "$(logged "capteur : coup $n ")" -le "$seen" ] && [ $SECONDS -lt $until ]; do sleep 0.3; done
    exec 3<&- 3>&-
    [ "$(logged "capteur : coup $n joué")" -gt 0 ] && return 0
    sleep 1
  done
  fail "le coup $n n'a jamais été joué"
}

# ---- The menus and a round from the wizard ----
start_game menu.log "$game" --courses "$src/assets/courses"
focus_window
expect_layout 240 "l'accueil" "accueil/version" "accueil/touches" "accueil/joueurs"
shot 01-accueil
press_for Return "l'assistant" "assistant/étape 1"
press_for Return "les joueurs" "assistant/étape 2"
press_for Return "le format" "assistant/étape 3"
press_for Return "les conditions" "assistant/étape 4"
press_for Return "l'étape Lancer" "assistant/étape 5" "lancer/bouton" "lancer/Joueurs" "lancer/Jeu"
shot 02-lancer
press_for Return "la partie" partie lm Carte
# A launch monitor that connects: its message while the minimap shows.
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "port $port fermé"
expect_layout 120 "le message sous la carte" partie Carte toasts "toasts/0"
shot 03-message
exec 3<&- 3>&-
press_for Tab "la carte de score" scorecard
shot 04-carte-de-score
press_for Tab "la carte de score fermée" partie Carte
stop_game

# ---- A cart trip after a launch-monitor shot ----
start_game trajet.log "$game" --course "$course" --player "Jean-Baptiste Delacroix-Mo9" --travel cart --port "$port"
focus_window
expect_layout 240 "la partie du trajet" partie lm Carte
trips=$(logged "trajet Cart")
lm_shot 1 70 18 0.5 5200 1.0
wait_logged 240 "trajet Cart" "$trips" "le trajet"
expect_layout 120 "le trajet" partie Carte trajet shot
shot 05-trajet
stop_game

# ---- An online round and its overlay ----
"$relay_exe" --tcp 127.0.0.1:0 > "$out/relais.log" 2>&1 &
relay_pid=$!
relay=""
for _ in $(seq 1 100); do
  relay=$(grep -o "écoute TCP sur 127.0.0.1:[0-9]*" "$out/relais.log" | head -1 | sed 's/.*sur //' || true)
  [ -n "$relay" ] && break
  sleep 0.2
done
[ -n "$relay" ] || fail "le relais ne dit pas son port"
# A guest in a small window of its own (the room's round starts with two
# players' games), then the host, whose window is checked.
mkdir -p "$out/invite/.config/quorvane"
HOME="$out/invite" QUORVANE_WINDOW=640x360 "$game" --relay "$relay" --join-room Salon --graphics low \
  --port $((port + 1)) > "$out/invite.log" 2>&1 &
guest_pid=$!
start_game en-ligne.log "$game" --relay "$relay" --host-room Salon --course "$course" --port "$port"
focus_window
wait_logged 300 "ONLINE lancement" 0 "le lancement en ligne"
expect_layout 240 "la partie en ligne" partie lm Carte net_hud
shot 06-en-ligne
stop_game
kill "$guest_pid" 2>/dev/null || true
wait "$guest_pid" 2>/dev/null || true
guest_pid=""
kill "$relay_pid" 2>/dev/null || true
relay_pid=""

# ---- The practice range, its dispersion and its averages ----
start_game practice.log "$game" --range --port "$port"
focus_window
expect_layout 240 "le practice" partie lm practice_main "boutons/Dispersion"
lm_shot 1 118 16.5 1.5 7000 2.5
lm_shot 2 121 15.8 -2.0 6600 -4.0
lm_shot 3 115 17.2 0.5 7300 6.0
expect_layout 120 "les coups" practice_main shot
click_box "boutons/Dispersion"
expect_layout 120 "la dispersion" practice_main practice_dispersion
click_box "boutons/Moyennes"
expect_layout 120 "les moyennes" practice_main practice_dispersion shot "onglet/Moyennes"
shot 07-practice-dispersion
stop_game

echo "1 passed, 0 failed"
