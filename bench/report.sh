#!/usr/bin/env bash
# Builds the benchmarks (release), runs them and writes bench/REPORT.md: the goals
# table (each goal, the figure as the issue that set it found it, the figure now),
# tables of the figures with every run's outcome, and PNG plots made with gnuplot
# (frame-time distribution per level, physics step cost against collider count,
# frame cost against stack height and against track length).
#
#   bench/report.sh                  # the release preset's build (build/release)
#   AR_BENCH_BUILD=build/bench bench/report.sh   # another build folder
#   AR_BENCH_RESULTS=DIR bench/report.sh         # only write the report from DIR
#   AR_BENCH_BEFORE=DIR bench/report.sh          # add a before/after table against the
#                                                # results in DIR (AR_BENCH_BEFORE_NOTE
#                                                # says what that run was)
#
# The goals table shows, beside each figure, the one the report it replaces gave.
# Whatever follows the line that starts with KEEP_MARK below in the old report
# (notes written by hand: the profile behind an unmet goal, the browser's figures
# that another script measures) is carried over unchanged to the end of the new one.
#
# The raw results (Google Benchmark JSON, frame times) stay in the build folder,
# under bench/results.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
plots=bench/plots
mkdir -p "$plots"

if [ -n "${AR_BENCH_RESULTS:-}" ]; then
  raw=$(realpath "$AR_BENCH_RESULTS")
else
  scripts/deps.sh --bench
  if [ -n "${AR_BENCH_BUILD:-}" ]; then
    build=$(realpath -m "$AR_BENCH_BUILD")
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAR_BUILD_BENCH=ON >/dev/null
  else
    build=$root/build/release
    cmake --preset release >/dev/null
  fi
  cmake --build "$build" --target engine_bench level_bench physics_bench physics_scene_bench \
    airport-runner >/dev/null
  raw=$build/bench/results
  rm -rf "$raw" && mkdir -p "$raw"
  for name in engine level physics physics_scene; do
    echo "report: running ${name}_bench" >&2
    AR_BENCH_OUT=$raw "$build/bench/${name}_bench" --benchmark_out="$raw/$name.json" \
      --benchmark_out_format=json >"$raw/$name.txt" 2>&1
  done
fi

# Google Benchmark's JSON as lines of "benchmark<TAB>field<TAB>value".
flatten() {
  awk '
    /"benchmarks": \[/ { inside = 1; next }
    !inside { next }
    /"name": / { line = $0; sub(/.*"name": "/, "", line); sub(/",?$/, "", line); name = line; next }
    /"error_message": / { print name "\terror\t1"; next }
    /^ *"[A-Za-z_0-9]+": -?[0-9.e+-]+,?$/ {
      line = $0; gsub(/[ ",]/, "", line); split(line, kv, ":"); print name "\t" kv[1] "\t" kv[2]
    }'
}
cat "$raw/engine.json" "$raw/level.json" "$raw/physics.json" "$raw/physics_scene.json" |
  flatten >"$raw/figures.tsv"
before=""
if [ -n "${AR_BENCH_BEFORE:-}" ]; then
  before=$(realpath "$AR_BENCH_BEFORE")
  cat "$before/engine.json" "$before/level.json" "$before/physics.json" | flatten \
    >"$raw/before.tsv"
fi

# get NAME FIELD [FORMAT]: one figure, or "n/a"; getb the same from the baseline.
lookup() {
  awk -F'\t' -v n="$2" -v k="$3" -v f="${4:-%.1f}" \
    '$1 == n && $2 == k { printf f, $3; found = 1; exit } END { if (!found) printf "n/a" }' \
    "$1"
}
get() { lookup "$raw/figures.tsv" "$@"; }
getb() { lookup "$raw/before.tsv" "$@"; }
names() { awk -F'\t' -v p="$1" 'index($1, p) == 1 { print $1 }' "$raw/figures.tsv" | uniq; }
level_of() { sed -E 's/.*level:([0-9]+).*/\1/' <<<"$1"; }
factor_of() { sed -E 's/.*factor:([0-9]+).*/\1/' <<<"$1"; }
ns() { awk -v v="$1" 'BEGIN { if (v == "n/a") print v; else printf "%.1f", v * 1e9 }'; }
# span PATTERN FIELD [FORMAT]: "min–max" of a field over the benchmarks whose names
# match the regular expression PATTERN; extreme PATTERN FIELD min|max: the one number.
span() {
  awk -F'\t' -v p="$1" -v k="$2" -v f="${3:-%.2f}" '
    $1 ~ p && $2 == k { v = $3 + 0; if (!n++ || v < lo) lo = v; if (n == 1 || v > hi) hi = v }
    END { if (!n) printf "n/a"; else if (sprintf(f, lo) == sprintf(f, hi)) printf f, lo;
          else printf f "–" f, lo, hi }' "$raw/figures.tsv"
}
extreme() {
  awk -F'\t' -v p="$1" -v k="$2" -v w="$3" '
    $1 ~ p && $2 == k { v = $3 + 0; if (!n++ || (w == "max" ? v > x : v < x)) x = v }
    END { if (n) print x; else print "n/a" }' "$raw/figures.tsv"
}
# met VALUE OP LIMIT: "yes" or "**no**".
met() {
  awk -v v="$1" -v o="$2" -v l="$3" 'BEGIN {
    if (v == "n/a") { print "n/a"; exit }
    ok = (o == "<=") ? (v + 0 <= l + 0) : (v + 0 >= l + 0); print ok ? "yes" : "**no**" }'
}

# Frame-time distribution: the share of a level's frames at or under each time.
cdfs=()
for f in "$raw"/frames_level*.txt; do
  [ -e "$f" ] || continue
  sort -g "$f" | awk '{ v[NR] = $1 } END { for (i = 1; i <= NR; ++i) print v[i], i / NR }' \
    >"${f%.txt}.cdf"
  cdfs+=("${f%.txt}.cdf")
done
if [ ${#cdfs[@]} -gt 0 ]; then
  colours=(1f77b4 ff7f0e 2ca02c d62728 9467bd 8c564b e377c2 7f7f7f bcbd22 17becf 000000 aec7e8)
  plot="" i=0
  for c in "${cdfs[@]}"; do
    level=$(basename "$c" .cdf | sed 's/frames_level0*//')
    colour=${colours[$((i % ${#colours[@]}))]}
    plot+="'$c' using 1:2 with lines lw 2 lc rgb '#$colour' dt $((i / ${#colours[@]} + 1))"
    plot+=" title 'level $level', "
    i=$((i + 1))
  done
  gnuplot <<EOF
set terminal pngcairo size 1000,600 font ",11"
set output '$plots/frame_times.png'
set title 'Frame time without rendering, whole bot runs aiming at success'
set xlabel 'frame time (µs, log scale)'
set ylabel 'share of frames at or under'
set logscale x
set grid
set key bottom right
set arrow from 50, graph 0 to 50, graph 1 nohead dt 2 lc 'gray40'
set arrow from 200, graph 0 to 200, graph 1 nohead dt 2 lc 'gray40'
plot ${plot%, }
EOF
fi

# Step cost against collider count: the last level laid down more and more times.
: >"$raw/steps.dat"
for n in $(names "BM_PhysicsStep/"); do
  echo "$(factor_of "$n") $(level_of "$n") $(get "$n" colliders %.0f) $(get "$n" ours_us %.3f)" \
    "$(get "$n" bullet_us %.3f)" >>"$raw/steps.dat"
done
last=$(awk '{ print $2 }' "$raw/steps.dat" | sort -n | tail -1)
awk -v l="$last" '$2 == l' "$raw/steps.dat" | sort -n -k3 >"$raw/scaling.dat"
gnuplot <<EOF
set terminal pngcairo size 1000,600 font ",11"
set output '$plots/step_cost.png'
set title 'One physics step (0.02 s) of level $last laid down 1 to 32 times'
set xlabel 'colliders'
set ylabel 'µs per step'
set logscale xy
set grid
set key top left
plot '$raw/scaling.dat' using 3:4 with linespoints lw 2 pt 7 title 'ours', \
     '' using 3:5 with linespoints lw 2 pt 5 title 'Bullet'
EOF

# Frame cost against stack height and against track length.
: >"$raw/stack.dat"
for n in $(names "BM_StackHeight/"); do
  pieces=$(sed -E 's/.*pieces:([0-9]+).*/\1/' <<<"$n")
  echo "$pieces $(get "$n" mean_tall_us %.3f) $(get "$n" mean_us %.3f)" >>"$raw/stack.dat"
done
: >"$raw/track.dat"
for n in $(names "BM_LongerTrack/"); do
  echo "$(level_of "$n") $(factor_of "$n") $(get "$n" mean_long_us %.3f) $(get "$n" mean_us %.3f)" \
    >>"$raw/track.dat"
done
if [ -s "$raw/stack.dat" ] && [ -s "$raw/track.dat" ]; then
  plot=""
  for l in $(awk '{ print $1 }' "$raw/track.dat" | sort -n | uniq); do
    # The ×1 point is the mean of the level's own runs.
    awk -v l="$l" '$1 == l { one += $4; k++; line[k] = $2 " " $3 }
      END { print 1, one / k; for (i = 1; i <= k; ++i) print line[i] }' "$raw/track.dat" \
      | sort -n >"$raw/track_$l.dat"
    plot+="'$raw/track_$l.dat' using 1:2 with linespoints lw 2 pt 7 title 'level $l', "
  done
  gnuplot <<GNUPLOT
set terminal pngcairo size 1000,600 font ",11"
set output '$plots/stack_height.png'
set title 'Mean frame time on the run against the pieces carried (first level, bot excluded)'
set xlabel 'pieces on the stack'
set ylabel 'µs per frame'
set grid
set key top left
set yrange [0:*]
base = $(awk '{ s += $3 } END { print s / NR }' "$raw/stack.dat")
plot '$raw/stack.dat' using 1:2 with linespoints lw 2 pt 7 title 'measured', \
     2 * base with lines dt 2 lw 2 title 'goal: 2 × the 20-piece frame (mean of the runs)'
GNUPLOT
  gnuplot <<GNUPLOT
set terminal pngcairo size 1000,600 font ",11"
set output '$plots/track_length.png'
set title 'Mean frame time against track length, the stack at its usual height (bot excluded)'
set xlabel 'track length (× the level)'
set ylabel 'µs per frame'
set grid
set key top left
set yrange [0:*]
plot ${plot%, }
GNUPLOT
fi

# What the report being replaced said: its date, each goal's figure, the kept part.
KEEP_MARK='<!-- Kept by bench/report.sh'
old_report=""
[ -f bench/REPORT.md ] && old_report=$(cat bench/REPORT.md)
old_date=$(sed -n 's/^Written by `bench\/report.sh` on \([^,]*\),.*/\1/p' <<<"$old_report" | head -1)
# last FIGURE: the "now" cell of the old goals table's row FIGURE (the cell before "met").
last() {
  awk -F'|' -v f="$1" '
    /^## Goals/ { inside = 1; next }
    /^## / { inside = 0 }
    inside && NF > 4 { name = $2; gsub(/^ +| +$/, "", name)
      if (name == f) { v = $(NF - 2); gsub(/^ +| +$/, "", v); print v; exit } }' <<<"$old_report"
}
# row FIGURE GOAL FILED NOW MET: one row of the goals table, the old figure beside.
row() {
  local was
  was=$(last "$1")
  echo "| $1 | $2 | $3 | ${was:-–} | $4 | $5 |"
}
kept=$(awk -v m="$KEEP_MARK" 'found; index($0, m) == 1 { found = 1 }' <<<"$old_report")

# The report.
{
  echo "# Benchmark report"
  echo
  echo "Written by \`bench/report.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores"
  echo "($(awk '{ print "load average " $1 }' /proc/loadavg) at the end; other work on the"
  echo "machine inflates the figures). Release build; every figure runs on one core."
  echo "Ratios are taken within one run (both sides batch for batch, or both levels one"
  echo "after the other in the same process)."
  echo
  echo "## Goals: physics that beats Bullet, frame cost that does not grow"
  echo
  echo "*As filed* is the figure the issue that set the goal measured, with Bullet's still"
  echo "objects asleep (the report before it left them awake and showed 0.92–2.07)."
  echo "*Last report* is the figure the report this one replaced gave (${old_date:-none})."
  echo "Every figure here is a ratio of two runs in one process, or a time on a shared"
  echo "machine: the load average above moves the times, and the ratios less."
  echo
  echo "| figure | goal | as filed | last report | now | met |"
  echo "|---|---|---|---|---|---|"
  real='^BM_PhysicsStep/.*factor:1/'
  row "our step / Bullet's, every real level" "≤ 0.5" "1.3–4.3" \
    "$(span "$real" ratio)" "$(met "$(extreme "$real" ratio max)" "<=" 0.5)"
  for b in 500 2000 10000; do
    r=$(get "BM_SceneStep/boxes:$b/iterations:60/manual_time" ratio %.2f)
    case $b in 500) was=0.90 ;; 10000) was=0.67 ;; *) was="–" ;; esac
    row "scene benchmark, $b still boxes: ours / Bullet's" "≤ 0.5" "$was" "$r" \
      "$(met "$r" "<=" 0.5)"
  done
  g=$(awk -v a="$(get "BM_SceneStep/boxes:10000/iterations:60/manual_time" ours_us %.6f)" \
    -v b="$(get "BM_SceneStep/boxes:500/iterations:60/manual_time" ours_us %.6f)" \
    'BEGIN { if (a == "n/a" || b == "n/a" || b == 0) print "n/a"; else printf "%.2f", a / b }')
  row "scene benchmark: ours at 10,000 / ours at 500" "≤ 1.5" "–" "$g" "$(met "$g" "<=" 1.5)"
  long='^BM_LongerTrack/.*factor:10/'
  row "frame cost, ×10 track at the same stack height / ×1" "≤ 1.2" "2.12" \
    "$(span "$long" ratio_same_stack)" "$(met "$(extreme "$long" ratio_same_stack max)" "<=" 1.2)"
  r=$(get "BM_StackHeight/pieces:200/iterations:2" ratio %.2f)
  row "frame cost, 200-piece stack / 20-piece stack" "≤ 2" "–" "$r" "$(met "$r" "<=" 2)"
  row "engine speed, every level, no bot (× real time)" "≥ 3,000" "1,250–2,230" \
    "$(span '^BM_LevelFrames/' engine_speed %.0f)" \
    "$(met "$(extreme '^BM_LevelFrames/' engine_speed min)" ">=" 3000)"
  row "frame p99, every level (µs)" "≤ 40" "39–81" "$(span '^BM_LevelFrames/' p99_us %.1f)" \
    "$(met "$(extreme '^BM_LevelFrames/' p99_us max)" "<=" 40)"
  echo
  echo "The ×10 track figure compares like frames since 2027-01-03 (see *Longer track*"
  echo "below); grouped by the stack's count alone, as the last report did, it is"
  echo "$(span "$long" ratio_same_count) now."
  echo
  echo "## Frame loop (1,000 behaviours, 1,000 routines)"
  echo
  echo "| figure | measured | goal |"
  echo "|---|---|---|"
  echo "| per-frame call, 1,000 behaviours (ns) | $(ns "$(get BM_UpdateCalls/1000 ns_per_call %.12f)") | ≤ 10 |"
  echo "| per-frame call, 10,000 behaviours (ns) | $(ns "$(get BM_UpdateCalls/10000 ns_per_call %.12f)") | ≤ 10 |"
  echo "| routine resume, 1,000 routines, next frame (ns) | $(ns "$(get BM_RoutineResumes/routines:1000/wait:0 ns_per_resume %.12f)") | ≤ 30 |"
  echo "| routine resume, 10,000 routines (ns) | $(ns "$(get BM_RoutineResumes/routines:10000/wait:0 ns_per_resume %.12f)") | ≤ 30 |"
  echo "| routine resume, end of frame (ns) | $(ns "$(get BM_RoutineResumes/routines:1000/wait:1 ns_per_resume %.12f)") | ≤ 30 |"
  echo "| routine resume, zero seconds (ns) | $(ns "$(get BM_RoutineResumes/routines:1000/wait:2 ns_per_resume %.12f)") | ≤ 30 |"
  echo "| frame of 1,000 behaviours and 1,000 routines (µs) | $(get BM_FrameLoop real_time %.1f | awk '{ if ($1 == "n/a") print $1; else printf "%.1f", $1 / 1000 }') | |"
  echo "| empty frame (ns) | $(get BM_EmptyFrame real_time %.1f) | |"
  echo
  echo "Each figure is a whole frame divided by the calls in it, so it includes the loop's"
  echo "own cost (the empty frame)."
  echo
  echo "## Levels, headless, the bot aiming at success"
  echo
  echo "Frame times are the engine's frames (game classes, physics, animation; no"
  echo "rendering, no bot) of three whole runs per level. *Engine speed* is game time over"
  echo "the engine's frame time; *run speed* is game time over the whole run's wall time,"
  echo "the bot's planning and the scene load included."
  echo
  echo "| level | colliders | frames | median (µs) | p99 (µs) | max (µs) | engine speed (× real time) | run speed (× real time) | won | lost | stacked at the finish | load (ms) | reload (ms) |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  for n in $(names "BM_LevelFrames/"); do
    l=$(level_of "$n")
    echo "| $l | $(get "$n" colliders %.0f) | $(get "$n" frames %.0f) | $(get "$n" median_us) |" \
      "$(get "$n" p99_us) | $(get "$n" max_us %.0f) | $(get "$n" engine_speed %.0f) |" \
      "$(get "$n" sim_speed %.0f) | $(get "$n" won %.2f) | $(get "$n" lost %.2f) |" \
      "$(get "$n" stacked %.1f) |" \
      "$(get "BM_SceneLoad/level:$l/iterations:10/manual_time" real_time %.2f) |" \
      "$(get "BM_SceneReload/level:$l/iterations:10/manual_time" real_time %.2f) |"
  done
  echo
  echo "Goals: median ≤ 50 µs and p99 ≤ 200 µs per frame, at least 500 times real time,"
  echo "scene load ≤ 20 ms. *Load* is the first scene switch into the level in a fresh"
  echo "game (prefab files read from disk); *reload* switches to it again."
  echo
  echo "![frame-time distribution]($(basename "$plots")/frame_times.png)"
  echo
  echo "## Longer track, the stack at its usual height"
  echo
  echo "The level laid down 2, 5 and 10 times with the same still colliders, the copies of"
  echo "its pieces out of reach under the track, so that the bot picks up the level's"
  echo "normal pieces (see \`bench/bench_support.h\`); against the level as it is, both runs"
  echo "in one process. The pieces are all on the level's first length, so on a longer"
  echo "track the stack is full for more of the run (*pieces carried*, the mean over the"
  echo "frames): the ratio of the mean frames weighs that in. *Same pieces* is the goal's"
  echo "figure: frames on the level's own length (where both runs play the same moments:"
  echo "the same pieces picked up at the same frames) carrying the same number of pieces,"
  echo "the median frame of each count on the longer track against the one on the level,"
  echo "weighted by the level's frames; *share* is the part of the level's frames it"
  echo "compares. Beside it: *same count, anywhere*, the figure as reports before 18:30 UTC"
  echo "on 2027-01-03 gave it (frames grouped by count alone, which put the level's finish,"
  echo "its last count, against the longer track's full stack on the copied stretches);"
  echo "*copied stretches*, the longer track's frames there (no gates or obstacles) against"
  echo "the level's own length with the same pieces; *finish*, the finish against the finish"
  echo "(the level's scenery stays on its first length, so the longer track's finish is"
  echo "emptier)."
  echo
  echo "| level | × | colliders | colliders ×F | frames | frames ×F | mean (µs) | mean ×F (µs) | ratio of means | pieces carried ×1 / ×F | ratio, same pieces | share | same count, anywhere | copied stretches | finish | won / lost | stacked at the finish | won / lost ×F | stacked ×F |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  for n in $(names "BM_LongerTrack/"); do
    echo "| $(level_of "$n") | $(factor_of "$n") | $(get "$n" colliders %.0f) |" \
      "$(get "$n" colliders_long %.0f) | $(get "$n" frames %.0f) | $(get "$n" frames_long %.0f) |" \
      "$(get "$n" mean_us) | $(get "$n" mean_long_us) |" \
      "$(get "$n" ratio %.2f) | $(get "$n" mean_stack) / $(get "$n" mean_stack_long) |" \
      "$(get "$n" ratio_same_stack %.2f) | $(get "$n" same_stack_share %.2f) |" \
      "$(get "$n" ratio_same_count %.2f) | $(get "$n" ratio_copied %.2f) |" \
      "$(get "$n" ratio_finish %.2f) | $(get "$n" won %.0f) / $(get "$n" lost %.0f) |" \
      "$(get "$n" stacked %.0f) | $(get "$n" won_long %.0f) / $(get "$n" lost_long %.0f) |" \
      "$(get "$n" stacked_long %.0f) |"
  done
  echo
  echo "![frame cost against track length]($(basename "$plots")/track_length.png)"
  echo
  echo "## Taller stack"
  echo
  echo "The first level with its own pieces out of reach and 20, 50, 100 or 200 pieces put"
  echo "on the stack at the start; the frames timed are those on the run from two seconds"
  echo "after (every piece grown) to the finish line, while the character carries the stack"
  echo "(reports before 19:30 UTC on 2026-12-24 also timed the frames after the finish"
  echo "trigger had dropped the pile). Against 20 pieces in the same process."
  echo
  echo "| pieces | mean, 20 pieces (µs) | mean (µs) | median (µs) | p99 (µs) | ratio | frames | won / lost | stacked at the finish |"
  echo "|---|---|---|---|---|---|---|---|---|"
  for n in $(names "BM_StackHeight/"); do
    echo "| $(sed -E 's/.*pieces:([0-9]+).*/\1/' <<<"$n") | $(get "$n" mean_us) |" \
      "$(get "$n" mean_tall_us) | $(get "$n" median_tall_us) | $(get "$n" p99_tall_us) |" \
      "$(get "$n" ratio %.2f) | $(get "$n" frames_tall %.0f) |" \
      "$(get "$n" won_tall %.0f) / $(get "$n" lost_tall %.0f) | $(get "$n" stacked_tall %.0f) |"
  done
  echo
  echo "![frame cost against stack height]($(basename "$plots")/stack_height.png)"
  echo
  echo "## Ten times the track and the pieces"
  echo
  echo "The level's pieces laid down ten times end to end, the finish at the new end (see"
  echo "\`bench/bench_support.h\`); both runs in one process. The stack grows with the"
  echo "track here, so this measures both at once (the two tables above take them apart)."
  echo
  echo "| level | median (µs) | median ×10 (µs) | p99 ×10 (µs) | median ratio | mean ratio | frames ×10 | colliders ×10 | won / lost ×10 | stacked at the finish ×10 | most carried ×10 |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  for n in $(names "BM_LevelScaled/"); do
    echo "| $(level_of "$n") | $(get "$n" median_us) | $(get "$n" median_long_us) |" \
      "$(get "$n" p99_long_us) | $(get "$n" ratio %.2f) | $(get "$n" mean_ratio %.2f) |" \
      "$(get "$n" frames_long %.0f) | $(get "$n" colliders_long %.0f) |" \
      "$(get "$n" won_long %.0f) / $(get "$n" lost_long %.0f) | $(get "$n" stacked_long %.0f) |" \
      "$(get "$n" peak_stack_long %.0f) |"
  done
  echo
  echo "## Physics step against Bullet"
  echo
  echo "The level halfway through a bot run, stepped alone, Bullet's still objects asleep"
  echo "as Bullet treats static bodies (see \`bench/physics_bench.cpp\` for how each side is"
  echo "set up); *stacked* is the pieces carried at that point of the run."
  echo
  echo "| level | ×  | colliders | bodies | stacked | ours (µs) | Bullet (µs) | ours / Bullet |"
  echo "|---|---|---|---|---|---|---|---|"
  for n in $(names "BM_PhysicsStep/"); do
    echo "| $(level_of "$n") | $(factor_of "$n") | $(get "$n" colliders %.0f) | $(get "$n" bodies %.0f) |" \
      "$(get "$n" stacked %.0f) | $(get "$n" ours_us %.2f) | $(get "$n" bullet_us %.2f) |" \
      "$(get "$n" ratio %.2f) |"
  done
  echo
  echo "Goal: ours at most half of Bullet's."
  echo
  echo "![step cost against collider count]($(basename "$plots")/step_cost.png)"
  echo
  echo "### Scene benchmark"
  echo
  echo "A level-sized scene made in code (see \`bench/physics_scene_bench.cpp\`), ours and"
  echo "Bullet batch for batch in one run."
  echo
  echo "| still boxes | colliders | ours (µs) | Bullet (µs) | ours / Bullet |"
  echo "|---|---|---|---|---|"
  for n in $(names "BM_SceneStep/"); do
    echo "| $(sed -E 's/.*boxes:([0-9]+).*/\1/' <<<"$n") | $(get "$n" colliders %.0f) |" \
      "$(get "$n" ours_us %.2f) | $(get "$n" bullet_us %.2f) | $(get "$n" ratio %.2f) |"
  done
  echo
  echo "## Memory"
  echo
  echo "| run | peak resident (MB) | goal |"
  echo "|---|---|---|"
  echo "| start only (launch scene) | $(get BM_PeakMemory/iterations:1 start_MB) | |"
  echo "| every level, bot aiming at success | $(get BM_PeakMemory/iterations:1 peak_MB) | ≤ 64 |"
  n=$(names "BM_PeakMemoryScaled/" | head -1)
  echo "| level $(level_of "$n") ten times as long | $(get "$n" peak_MB) | ≤ 64 |"
  if [ -n "$before" ]; then
    echo
    echo "## Before and after"
    echo
    echo "${AR_BENCH_BEFORE_NOTE:-The baseline is the run in $before.} Both runs on this"
    echo "machine, one after the other."
    echo
    echo "| figure | before | after |"
    echo "|---|---|---|"
    for f in "BM_UpdateCalls/1000 ns_per_call per-frame call, 1,000 behaviours (ns)" \
      "BM_RoutineResumes/routines:1000/wait:0 ns_per_resume routine resume, 1,000 routines (ns)"; do
      read -r n k label <<<"$f"
      echo "| $label | $(ns "$(getb "$n" "$k" %.12f)") | $(ns "$(get "$n" "$k" %.12f)") |"
    done
    for n in $(names "BM_LevelFrames/"); do
      l=$(level_of "$n")
      load="BM_SceneLoad/level:$l/iterations:10/manual_time"
      echo "| level $l: median / p99 frame (µs) | $(getb "$n" median_us) / $(getb "$n" p99_us) |" \
        "$(get "$n" median_us) / $(get "$n" p99_us) |"
      echo "| level $l: engine speed / run speed (× real time) |" \
        "$(getb "$n" engine_speed %.0f) / $(getb "$n" sim_speed %.0f) |" \
        "$(get "$n" engine_speed %.0f) / $(get "$n" sim_speed %.0f) |"
      echo "| level $l: scene load (ms) | $(getb "$load" real_time %.2f) | $(get "$load" real_time %.2f) |"
    done
    for n in $(names "BM_LevelScaled/"); do
      echo "| level $(level_of "$n") ×10: median (µs) / ratio |" \
        "$(getb "$n" median_long_us) / $(getb "$n" ratio %.2f) |" \
        "$(get "$n" median_long_us) / $(get "$n" ratio %.2f) |"
    done
    for n in $(names "BM_PhysicsStep/"); do
      echo "| physics, level $(level_of "$n") ×$(factor_of "$n"): ours (µs) / ratio to Bullet |" \
        "$(getb "$n" ours_us %.2f) / $(getb "$n" ratio %.2f) |" \
        "$(get "$n" ours_us %.2f) / $(get "$n" ratio %.2f) |"
    done
    echo "| peak memory, every level (MB) | $(getb BM_PeakMemory/iterations:1 peak_MB) |" \
      "$(get BM_PeakMemory/iterations:1 peak_MB) |"
    n=$(names "BM_PeakMemoryScaled/" | head -1)
    echo "| peak memory, level $(level_of "$n") ×10 (MB) | $(getb "$n" peak_MB) | $(get "$n" peak_MB) |"
  fi
  if grep -q $'\terror\t' "$raw/figures.tsv"; then
    echo
    echo "Benchmarks that failed: $(awk -F'\t' '$2 == "error" { printf "%s ", $1 }' "$raw/figures.tsv")"
  fi
  echo
  echo "$KEEP_MARK: what follows is written by hand and carried over unchanged. -->"
  [ -n "$kept" ] && printf '%s\n' "$kept"
} >bench/REPORT.md.new
mv bench/REPORT.md.new bench/REPORT.md

echo "report: bench/REPORT.md" >&2
