#!/usr/bin/env bash
# The layering the build keeps: the engine (src/platform) never includes the game,
# and the game reaches the engine only through each service's public header,
# platform/<service>/<service>.h (plus the routine types the loop's header names).
# Run by CTest as include_rules; prints each offending line and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0
while IFS= read -r line; do
  echo "engine includes the game: $line"
  bad=1
done < <(grep -rnE '#include "game/' src/platform || true)
while IFS= read -r line; do
  header=$(sed -E 's/.*#include "(platform\/[^"]+)".*/\1/' <<<"$line")
  case "$header" in
    platform/loop/routine.h | platform/ui/ui_layout.h) continue ;;
  esac
  service=$(cut -d/ -f2 <<<"$header")
  [ "$header" = "platform/$service/$service.h" ] && continue
  echo "game reaches past a service header: $line"
  bad=1
done < <(grep -rnE '#include "platform/' src/game || true)
while IFS= read -r line; do
  echo "game includes a library the engine wraps: $line"
  bad=1
done < <(grep -rnE '#include <(nlohmann|GLES|EGL|GLFW|AL)/' src/game || true)
[ "$bad" -eq 0 ] && echo "include rules: ok"
exit "$bad"
