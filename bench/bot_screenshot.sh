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
. "$(dirname "$0")/xvfb.sh"
mkdir -p "$out"
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  "$bin" --scene 2 --skip-build --bot --seed 3 --seconds "$seconds" --data-dir "$tmp/data" --config-dir "$tmp/config" \
  --trace "$out/trace.jsonl" --screenshot "$out/bot_firing.png"
echo "screenshot: $(realpath "$out/bot_firing.png")"
echo "rounds fired: $(grep -c '"event":"shot"' "$out/trace.jsonl" || true)"
echo "zombies killed: $(grep -c '"event":"zombie_killed"' "$out/trace.jsonl" || true)"
