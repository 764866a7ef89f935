#!/usr/bin/env bash
# Long runs, kept out of scripts/test.sh:
#  1. LEVELS levels (default 200) back to back, headless, the bot on random aims, in
#     a build with the asan preset's flags: any AddressSanitizer or UBSan report, or
#     fewer levels played, fails the soak;
#  2. the same number of levels in a release build through ar-soak, which prints the
#     peak resident memory of every level and fails when it grows from the 10th level
#     to the last.
#   scripts/soak.sh [LEVELS] [SEED]     (SEED is random unless given; it is printed)
set -euo pipefail
cd "$(dirname "$0")/.."
levels="${1:-200}"
seed="${2:-$(( (RANDOM << 15) | RANDOM ))}"
asan=build/reliability-asan
release=build/reliability-release

scripts/deps.sh
cmake --preset asan -B "$asan" >/dev/null
cmake --build "$asan" --target airport-runner
cmake --preset release -B "$release" -DAR_BUILD_BENCH=OFF >/dev/null
cmake --build "$release" --target ar-soak

echo "soak: $levels levels, seed $seed"
log="$asan/soak-$seed.log"
start=$SECONDS
status=0
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$asan/src/app/airport-runner" --headless --bot random --levels "$levels" --no-save \
  --seed "$seed" --seconds 1e7 --assets assets >"$log" 2>&1 || status=$?
played=$(sed -nE 's/^bot: ([0-9]+) levels.*/\1/p' "$log" | tail -n 1)
if [ "$status" -ne 0 ] || grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log" ||
   [ "${played:-0}" -ne "$levels" ]; then
  echo "soak: the sanitizer run failed (exit $status, ${played:-0} levels); see $log"
  tail -n 30 "$log"
  exit 1
fi
echo "soak: sanitizers: $(grep '^bot:' "$log" | tail -n 1), no report, $((SECONDS - start)) s"

"$release/tools/soak/ar-soak" --levels "$levels" --seed "$seed" --assets assets \
  | tee "$release/soak-$seed.log" | tail -n 3
