#!/usr/bin/env bash
# The boss creature in a real window under an Xvfb of its own: the arena without its build
# phase, the boss woken from the console, its briefing shot, then continued and shot again in
# the middle of its first attack. Prints the PNGs' paths.
#   bench/boss_screenshot.sh [BINARY] [OUT_DIR]
set -euo pipefail
bin=${1:-build/release/src/app/gatehold}
out=${2:-build/boss-shot}
[[ -x $bin ]] || { echo "no gatehold binary at $bin" >&2; exit 2; }
. "$(dirname "$0")/xvfb.sh"
mkdir -p "$out"
shot() {  # name seconds script
  printf '%b' "$3" >"$tmp/in.jsonl"
  DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$bin" --scene 2 --skip-build --seed 5 --seconds "$2" --data-dir "$tmp/data" --config-dir "$tmp/config" \
    --input "$tmp/in.jsonl" --trace "$out/$1.jsonl" --screenshot "$out/$1.png"
  echo "screenshot: $(realpath "$out/$1.png")"
}
# Facing the boss (the player spawns looking into the arena, away from it: turn round).
turn='{"t":0.5,"console":"god on"}\n{"t":0.6,"mouse":{"dx":900,"dy":-40}}\n{"t":1,"console":"wake_boss"}\n'
shot boss_briefing 21 "$turn"
shot boss_attack 27 "$turn{\"t\":20,\"console\":\"continue\"}\n"
