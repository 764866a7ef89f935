#!/usr/bin/env bash
# The layering the build keeps: the engine (src/platform) never includes the game,
# and the game reaches the engine only through each service's public header,
# platform/<service>/<service>.h (plus the routine types the loop's header names).
# The loop's own calls (platform/loop/engine_internal.h) are for the loop, the scene,
# the scene loader and the entry points; tests, fuzzers, benchmarks and tools may use
# them too, the game never.
# Run by CTest as IncludeRules; prints each offending line and fails.
#   scripts/check-includes.sh [ROOT]   (ROOT: the tree to check, default this one)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
internal='platform/loop/engine_internal.h'
bad=0
report() {
  echo "$1: $2"
  bad=1
}
while IFS= read -r line; do
  report "engine includes the game" "$line"
done < <(grep -rnE '#include "game/' src/platform || true)
while IFS= read -r line; do
  header=$(sed -E 's/.*#include "(platform\/[^"]+)".*/\1/' <<<"$line")
  case "$header" in
    "$internal") report "game reaches the loop's internals" "$line"; continue ;;
    platform/loop/routine.h | platform/ui/ui_layout.h) continue ;;
  esac
  service=$(cut -d/ -f2 <<<"$header")
  [ "$header" = "platform/$service/$service.h" ] && continue
  report "game reaches past a service header" "$line"
done < <(grep -rnE '#include "platform/' src/game || true)
while IFS= read -r line; do
  case "$line" in
    src/platform/loop/* | src/platform/scene/* | src/platform/data/* | src/app/*) continue ;;
  esac
  report "only the loop, scene, loader and entry points use the loop's internals" "$line"
done < <(grep -rnF "#include \"$internal\"" src --exclude-dir=game || true)
while IFS= read -r line; do
  report "game includes a library the engine wraps" "$line"
done < <(grep -rnE '#include <(nlohmann|GLES|EGL|GLFW|AL)/' src/game || true)
[ "$bad" -eq 0 ] && echo "include rules: ok"
exit "$bad"
