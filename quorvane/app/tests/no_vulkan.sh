#!/usr/bin/env bash
# Without a Vulkan driver every mode ends with code 1 and the French message,
# the library's English words after it (run under xvfb-run: the window system
# is there, the driver is not).
# Usage: no_vulkan.sh GAME OUTPUT
set -euo pipefail
game=$1
out=$2
. "$(dirname "$0")/window_session.sh"
export VK_ICD_FILENAMES="$out/none.json" VK_DRIVER_FILES="$out/none.json"
status=0
n=0
for mode in "--range" "--range --autoplay 1" "--range --capture-shots 1" "--vr-sim --range"; do
  n=$((n + 1))
  game_log="$out/game-$n.log"
  # shellcheck disable=SC2086
  start_game "$game" $mode --port 0
  # It stops before its first frame.
  wait_end "[$mode] le jeu ne s'arrête pas"
  # The French reason first; the library's own words, if any, only after it
  # in parentheses.
  line=$(grep -m1 "^Rendu impossible : " "$game_log" || true)
  reason=${line%%(SDL*}
  if [ "$code" -ne 1 ] || [ -z "$line" ] || ! printf '%s' "$reason" | grep -q "pilote" \
     || printf '%s' "$reason" | grep -qiE "installed|doesn't|extension|failed|not |unable|error"; then
    echo "no_vulkan: [$mode] exit $code"
    cat "$game_log"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "no_vulkan: ok"
exit "$status"
