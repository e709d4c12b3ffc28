#!/usr/bin/env bash
# scripts/check-modules on a copy of the tree: clean it passes; each injected fault fails it
# with a line that names the fault.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$here/src" "$here/CMakeLists.txt" "$work/tree/"
}
run() { GATEHOLD_SRC="$work/tree/src" "$here/scripts/check-modules" 2>&1; }

failures=0
# case name | fault (shell run inside the copy) | expected fragment of the output ("" = passes)
cases=(
  "clean tree|true|"
  "link cycle|sed -i 's/DEPS gh_core gh_physics gh_input/DEPS gh_core gh_physics gh_input gh_enemies/' src/player/CMakeLists.txt|the link graph has a cycle"
  "upward link|sed -i 's/DEPS gh_core OpenSSL/DEPS gh_core gh_player OpenSSL/' src/persistence/CMakeLists.txt|persistence links player, which is not below it"
  "upward include|printf '#include \"flow/MyGameManager.h\"\n' >> src/game/Damageable.h|src/game/Damageable.h includes flow/MyGameManager.h"
  "unknown target|sed -i 's/DEPS gh_core)/DEPS gh_core gh_nowhere)/' src/game/CMakeLists.txt|game links gh_nowhere, which no folder"
  "folder left out of the order|mkdir -p src/extra && echo 'gatehold_library(gh_extra SOURCES x.cpp)' > src/extra/CMakeLists.txt|extra has a CMakeLists.txt but is not in GATEHOLD_MODULES"
  "stale graph|sed -i 's/^game              -> platform\/core$/game              -> nothing/' src/README.md|module graph in src/README.md is stale"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name fault want <<<"$c"
  fresh
  (cd "$work/tree" && eval "$fault")
  out=$(run)
  rc=$?
  if [ -z "$want" ]; then
    if [ $rc -eq 0 ]; then echo "ok   $name: passes"; else echo "FAIL $name: expected to pass, got rc=$rc: $out"; failures=$((failures + 1)); fi
  elif [ $rc -eq 0 ] || ! grep -qF "$want" <<<"$out"; then
    echo "FAIL $name: expected a failure naming '$want', got rc=$rc: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name: $(grep -F "$want" <<<"$out" | head -1)"
  fi
done
exit $failures
