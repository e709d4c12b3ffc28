#!/usr/bin/env bash
# The first-run screens in a real window under an Xvfb of its own, from a fresh data folder:
# the shop with its tutorial hand after two taps, the weapon customisation screen with a weapon
# bought and its attachments open, and the intro "Plane" mid-flight. Prints the PNGs' paths.
#   bench/menu_screenshots.sh [BINARY] [OUT_DIR]
set -euo pipefail
bin=${1:-build/release/src/app/gatehold}
out=${2:-build/menu-shots}
[[ -x $bin ]] || { echo "no gatehold binary at $bin" >&2; exit 2; }
. "$(dirname "$0")/xvfb.sh"
mkdir -p "$out"

shot() {  # name scene seconds input-lines...
  local name=$1 scene=$2 seconds=$3
  shift 3
  printf '%s\n' "$@" >"$tmp/$name.jsonl"
  rm -rf "$tmp/data" "$tmp/config"
  DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$bin" --scene "$scene" --seed 5 --seconds "$seconds" --data-dir "$tmp/data" --config-dir "$tmp/config" \
    --input "$tmp/$name.jsonl" --trace "$out/$name.jsonl" --screenshot "$out/$name.png" >/dev/null
  echo "$name: $(realpath "$out/$name.png")"
}
shot tutorial Shop 3.5 '{"t":1.5,"tap":"TutorialCanvas/Hand"}' '{"t":2.2,"tap":"TutorialCanvas/Hand"}'
shot customize Customize 4 '{"t":1.2,"tap":"Canvas/Buttons/Buy"}' '{"t":1.8,"tap":"Canvas/Buttons/Customize"}' \
  '{"t":2.4,"tap":"Canvas/Scroll/Attachments/Scope2"}' '{"t":3.0,"tap":"Canvas/Scroll/Attachments/Grip"}'
shot plane Plane 3
