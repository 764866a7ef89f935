#!/usr/bin/env bash
# Records the bot's trace on every level scene, won and lost, with fixed seeds, so that a
# refactor or a speed-up can be checked byte for byte: scripts/traces.sh OUTDIR [BUILD]
#   then: diff -r BEFORE AFTER
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:?usage: scripts/traces.sh OUTDIR [BUILD_DIR]}"
build="${2:-build/release}"
game="$build/src/app/airport-runner"
mkdir -p "$out"
scenes=$(python3 -c 'import json; print(len(json.load(open("assets/build.json"))["scenes"]))')
for ((s = 1; s < scenes; s++)); do
  for aim in success fail; do
    "$game" --headless --bot "$aim" --seed 7 --scene "$s" --levels 1 --seconds 120 --no-save --quiet \
      --trace "$out/scene$(printf %02d "$s")-$aim.jsonl" >/dev/null
  done
done
echo "traces: $((2 * (scenes - 1))) runs in $out"
