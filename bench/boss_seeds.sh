#!/usr/bin/env bash
# Runs the bot through the boss phase on a list of seeds (from a save that starts at wave 10) and
# prints one line per seed: lived, crystals broken, health when wave 11 starts.
# Usage: bench/boss_seeds.sh [BUILD_DIR] [SEEDS...]   (at most 4 runs at once)
set -u
BUILD=${1:-build/dev}; shift || true
SEEDS=${*:-1 2 3 4 5 6 7 8 9 10 11 12}
OUT=$(mktemp -d /tmp/boss_seeds.XXXXXX)
run() {
  local s=$1 d=$OUT/$1
  mkdir -p "$d/data" "$d/config"
  echo '{"collectedPoints":0,"setDataFirstTime":true,"waveCount":10}' |
    "$BUILD/src/persistence/gatehold-save" --data-dir "$d/data" put CollectionData >/dev/null
  "$BUILD/src/app/gatehold" --headless --data-dir "$d/data" --config-dir "$d/config" --scene 2 --bot \
    --seed "$s" --fps 60 --seconds 310 --trace "$d/trace.jsonl" >"$d/out.log" 2>&1
  python3 - "$s" "$d/trace.jsonl" <<'PY'
import json, sys
seed, path = sys.argv[1], sys.argv[2]
broken, died, wave11, hp, sources = 0, False, False, None, {}
wake = leave = w11t = None
health = 100
for line in open(path):
    try: e = json.loads(line)
    except ValueError: continue
    n = e.get("event") or e.get("name")
    if n == "crystal_destroyed" and e.get("cause") == "shot": broken += 1
    if n == "player_damaged":
        health = e.get("hp", health)
        src = e.get("source", "?"); sources[src] = sources.get(src, 0) + 1
    if n == "player_died" and not wave11: died = True
    if n == "boss_wake" and wake is None: wake = e["t"]
    if n == "boss_phase" and e.get("step") == "leave" and leave is None: leave = e["t"]
    if n == "wave_started" and e.get("wave") == 11 and not wave11:
        wave11, hp, w11t = True, health, e["t"]
print(f"seed {seed}: lived={'yes' if wave11 and not died else 'no'} crystals={broken} health_at_11={hp} "
      f"wake={wake} leave={leave} wave11={w11t} hits={sources}")
PY
}
export -f run; export BUILD OUT
printf '%s\n' $SEEDS | xargs -P 4 -I{} bash -c 'run {}'
