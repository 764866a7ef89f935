#!/usr/bin/env bash
# The edited-level soak, kept out of scripts/test.sh (about ten minutes): LEVELS
# (default 1000) of the game's levels, each with a few random edits, played by the
# bot on random aims (edits the loader refuses are tried again with others) in a build with the asan preset's flags (AddressSanitizer and
# UBSan), in SHARDS processes (default 8) of their own seeds. Any signal, sanitizer
# report, exception other than the loader's SceneError, NaN pose or resident memory
# past MAX_RSS_MB (default 3072, per process) fails it.
#   scripts/soak-edited.sh [LEVELS] [SEED] [SHARDS]
set -euo pipefail
cd "$(dirname "$0")/.."
levels="${1:-1000}"
seed="${2:-$(( (RANDOM << 15) | RANDOM ))}"
shards="${3:-8}"
asan=build/reliability-asan

scripts/deps.sh
cmake --preset asan -B "$asan" >/dev/null
cmake --build "$asan" --target ar-soak-edited

echo "edited soak: $levels levels in $shards shards, seed $seed"
start=$SECONDS
pids=()
for ((s = 0; s < shards; s++)); do
  n=$(( levels / shards + (s < levels % shards ? 1 : 0) ))
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$asan/tools/soak/ar-soak-edited" --levels "$n" --seed "$((seed + s))" --assets assets \
    --max-rss-mb "${MAX_RSS_MB:-3072}" >"$asan/soak-edited-$seed-$s.log" 2>&1 &
  pids+=($!)
done
status=0
for ((s = 0; s < shards; s++)); do
  rc=0
  wait "${pids[$s]}" || rc=$?
  log="$asan/soak-edited-$seed-$s.log"
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
    echo "edited soak: shard $s failed (exit $rc); see $log"
    tail -n 20 "$log"
    status=1
  fi
  tail -n 1 "$log"
done
echo "edited soak: $((SECONDS - start)) s"
exit $status
