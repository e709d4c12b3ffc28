#!/usr/bin/env bash
# The procedural motions in a real window under an Xvfb of its own: one seeded arena run per
# moment, each stopped at its moment with a screenshot. The strip: at rest, mid-burst (recoil),
# rising from a jump, falling, and just after landing (the land curves).
#   bench/motion_screenshots.sh [BINARY] [OUT_DIR]
set -euo pipefail
bin=${1:-build/release/src/app/gatehold}
out=${2:-build/motion-shots}
[[ -x $bin ]] || { echo "no gatehold binary at $bin" >&2; exit 2; }
. "$(dirname "$0")/xvfb.sh"
mkdir -p "$out"

# name, seconds, input script lines
shot() {
  local name=$1 seconds=$2
  shift 2
  printf '%s\n' "$@" >"$tmp/$name.jsonl"
  rm -rf "$tmp/data" "$tmp/config"
  DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$bin" --scene 2 --seed 3 --seconds "$seconds" --data-dir "$tmp/data" --config-dir "$tmp/config" \
    --input "$tmp/$name.jsonl" --trace "$out/motion_$name.jsonl" --screenshot "$out/motion_$name.png"
  echo "$out/motion_$name.png"
}
shot rest 1.5 '{"t":0.1,"mouse":{"dx":0,"dy":0}}'
shot firing 1.62 '{"t":1.0,"button":0,"down":true}'
shot jump_rising 1.3 '{"t":1.0,"key":"space","down":true}' '{"t":1.1,"key":"space","down":false}'
shot jump_falling 1.75 '{"t":1.0,"key":"space","down":true}' '{"t":1.1,"key":"space","down":false}'
# Lands about 0.9 s after the jump; a few frames on, the land curves are at their deepest.
shot landing 2.15 '{"t":1.0,"key":"space","down":true}' '{"t":1.1,"key":"space","down":false}'
