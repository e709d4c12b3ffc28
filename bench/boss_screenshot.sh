#!/usr/bin/env bash
# The boss creature in a real window under an Xvfb of its own: the arena without its build
# phase, the boss woken from the console, its briefing shot, then continued and shot again in
# the middle of its first attack. Prints the PNGs' paths.
#   bench/boss_screenshot.sh [BINARY] [OUT_DIR]
set -euo pipefail
bin=${1:-build/release/src/app/gatehold}
out=${2:-build/boss-shot}
[[ -x $bin ]] || { echo "no gatehold binary at $bin" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }
mkdir -p "$out"
tmp=$(mktemp -d)
exec 3> >(cat >"$tmp/display")
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.1; done
[[ -s $tmp/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$(tr -d '\n' <"$tmp/display")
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
