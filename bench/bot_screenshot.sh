#!/usr/bin/env bash
# The bot in a real window under an Xvfb of its own: a seeded arena run until the first wave is
# on it, a screenshot of the last frame and the run's trace beside it. Prints the PNG's path and
# the rounds fired before it.
#   bench/bot_screenshot.sh [BINARY] [OUT_DIR] [SECONDS]
set -euo pipefail
bin=${1:-build/release/src/app/gatehold}
out=${2:-build/bot-shot}
seconds=${3:-12}
[[ -x $bin ]] || { echo "no gatehold binary at $bin" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }
mkdir -p "$out"
tmp=$(mktemp -d)
# Xvfb picks a free display itself and writes its number to fd 3 (-displayfd): no race with
# other servers started at the same moment.
exec 3> >(cat >"$tmp/display")
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.1; done
[[ -s $tmp/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$(tr -d '\n' <"$tmp/display")
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  "$bin" --scene 2 --bot --seed 3 --seconds "$seconds" --data-dir "$tmp/data" --config-dir "$tmp/config" \
  --trace "$out/trace.jsonl" --screenshot "$out/bot_firing.png"
echo "screenshot: $(realpath "$out/bot_firing.png")"
echo "rounds fired: $(grep -c '"event":"shot"' "$out/trace.jsonl" || true)"
echo "zombies killed: $(grep -c '"event":"zombie_killed"' "$out/trace.jsonl" || true)"
