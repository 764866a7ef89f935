#!/usr/bin/env bash
# scripts/check-includes.sh on tiny trees: each planted include must be reported with
# its reason, and the allowed ones must pass.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
check="$here/scripts/check-includes.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# case FILE INCLUDE EXPECTED: EXPECTED is "ok" or a part of the reason printed.
case_() {
  local tree="$tmp/t$((++n))"
  mkdir -p "$tree/src/game" "$tree/src/platform" "$(dirname "$tree/$1")"
  echo "#include \"$2\"" >"$tree/$1"
  local out rc=0
  out=$(bash "$check" "$tree" 2>&1) || rc=$?
  if [ "$3" = ok ]; then
    [ "$rc" -eq 0 ] || { echo "FAIL: $1 including $2 was refused: $out"; fail=1; }
  elif [ "$rc" -eq 0 ] || ! grep -qF "$3" <<<"$out"; then
    echo "FAIL: $1 including $2: expected \"$3\", got (exit $rc): $out"
    fail=1
  fi
}
n=0
case_ src/game/a/x.cpp platform/scene/scene.h ok
case_ src/game/a/x.cpp platform/loop/loop.h ok
case_ src/game/a/x.cpp platform/loop/routine.h ok
case_ src/game/a/x.cpp platform/loop/engine_internal.h "game reaches the loop's internals"
case_ src/game/a/x.cpp platform/loop/scheduler.h "game reaches past a service header"
case_ src/platform/render/x.cpp game/game.h "engine includes the game"
case_ src/platform/data/x.cpp platform/loop/engine_internal.h ok
case_ src/app/x.cpp platform/loop/engine_internal.h ok
case_ src/platform/render/x.cpp platform/loop/engine_internal.h "only the loop, scene, loader"
[ "$fail" -eq 0 ] && echo "check-includes cases: ok"
exit "$fail"
