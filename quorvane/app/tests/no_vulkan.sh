#!/bin/sh
# Without a Vulkan driver every mode ends with code 1 and the French message,
# the library's English words after it (run under xvfb-run: the window system
# is there, the driver is not).
# Usage: no_vulkan.sh GAME
set -u
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for mode in "--range" "--range --autoplay 1" "--range --capture-shots 1" "--vr-sim --range"; do
  # shellcheck disable=SC2086
  HOME="$work" VK_ICD_FILENAMES="$work/none.json" VK_DRIVER_FILES="$work/none.json" SDL_AUDIODRIVER=dummy \
    timeout 60 "$game" $mode --port 0 >"$work/out" 2>"$work/err"
  code=$?
  # The French reason first; the library's own words, if any, only after it
  # in parentheses.
  line=$(grep -m1 "^Rendu impossible : " "$work/err" || true)
  reason=${line%%(SDL*}
  if [ "$code" -ne 1 ] || [ -z "$line" ] || ! printf '%s' "$reason" | grep -q "pilote" \
     || printf '%s' "$reason" | grep -qiE "installed|doesn't|extension|failed|not |unable|error"; then
    echo "no_vulkan: [$mode] exit $code"
    cat "$work/err"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "no_vulkan: ok"
exit "$status"
