#!/usr/bin/env bash
# Start-up to the first arena frame, whole process, pinned to one core: one cold run (empty cache
# folder, so the navmesh is baked) and then warm runs (the cached bake). Prints min, median, max.
#   bench/startup.sh [BINARY] [RUNS]            headless
#   DISPLAY=:1 bench/startup.sh --window ...     in the window (e.g. under Xvfb)
# GATEHOLD_CORE picks the core (default 0).
set -euo pipefail
mode=(--headless)
if [[ ${1:-} == --window ]]; then
  mode=()
  shift
fi
bin=${1:-build/release/src/app/gatehold}
runs=${2:-15}
core=${GATEHOLD_CORE:-0}
[[ -x $bin ]] || { echo "no gatehold binary at $bin (build the Release build first)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CACHE_HOME=$tmp/cache XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config

# Seconds of one run, from a clock read just before and after it.
run() {
  local t0 t1
  t0=$(date +%s.%N)
  taskset -c "$core" "$bin" "${mode[@]}" --scene 2 --frames 1 >/dev/null 2>"$tmp/stderr" || {
    cat "$tmp/stderr" >&2
    exit 1
  }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

summary() { sort -n | awk '{a[NR] = $1} END {printf "min %.3f s  median %.3f s  max %.3f s  (%d runs)\n", a[1], a[int((NR + 1) / 2)], a[NR], NR}'; }

printf 'cold (bakes the navmesh): %.3f s\n' "$(run)"
printf 'warm: '
for _ in $(seq "$runs"); do run; done | summary
