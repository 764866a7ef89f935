#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each one for
# SECONDS (default 60) over its corpus: fuzz/corpus/<target> plus the game's scenes
# or prefabs. New inputs gather in build/reliability-fuzz/work/<target>; crashes land
# in build/reliability-fuzz/findings/ and make the script fail.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: scene prefab prefs input
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene prefab prefs input)
jobs="${FUZZ_JOBS:-$(( $(nproc) > 8 ? 8 : $(nproc) ))}"

scripts/deps.sh --fuzz
build=build/reliability-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DAR_BUILD_FUZZ=ON -DAR_BUILD_GL=OFF -DAR_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option >/dev/null
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}") fuzz_dict
# The dictionary of scenes and prefabs: the hand-written tokens plus every registered
# class and field and every prefab path, as the code has them now.
cat fuzz/scene.dict > "$build/scene.dict"
"$build/fuzz/fuzz_dict" >> "$build/scene.dict"

mkdir -p "$build/findings"
status=0
for t in "${targets[@]}"; do
  seeds=("fuzz/corpus/$t")
  dict=()
  case "$t" in
    # Inputs up to 1 MB, so that values nested past the depth limit are reachable.
    scene) seeds+=(assets/scenes); dict=(-dict="$build/scene.dict" -max_len=1048576) ;;
    prefab) seeds+=(assets/prefabs); dict=(-dict="$build/scene.dict" -max_len=1048576) ;;
  esac
  mkdir -p "$build/work/$t"
  log="$build/findings/$t.log"
  echo "fuzz: $t for ${seconds}s on $jobs workers"
  # Fork mode keeps going after a finding, so one run reports every kind it meets.
  "$build/fuzz/fuzz_$t" "$build/work/$t" "${seeds[@]}" "${dict[@]}" \
    -max_total_time="$seconds" -fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -rss_limit_mb=2048 -timeout=20 -artifact_prefix="$build/findings/$t-" >"$log" 2>&1 || true
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  runs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$last")
  echo "fuzz: $t: ${runs:-0} runs, $(( ${runs:-0} / seconds )) per second; ${last#*: }"
  # Reach: the corpus gathered, run once; the harness counts what got to play.
  "$build/fuzz/fuzz_$t" -runs=0 "${dict[@]}" "$build/work/$t" 2>&1 | grep '^fuzz: reach' | tail -n 1 |
    sed "s/^fuzz:/fuzz: $t:/" || true
  if ls "$build/findings/$t-"* >/dev/null 2>&1; then
    echo "fuzz: $t: findings:" && ls "$build/findings/$t-"*
    status=1
  fi
done
exit $status
