#!/usr/bin/env bash
# Takes the game's pictures at four screen sizes with the headless runner (fixed seeds,
# the bot playing) and tiles each size into one small contact sheet in docs/look/:
#   scripts/contact-sheets.sh [BUILD_DIR]
# The shots: the hint, the colour gate, each kind of frame, the dog, a tall stack, a
# walkway, the climb, the jump, the win and the loss.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --pictures
build="${1:-build/release}"
game="$build/src/app/airport-runner"
[ -x "$game" ] || { echo "contact-sheets: build first ($game is missing)" >&2; exit 1; }
out=docs/look
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
mkdir -p "$out"

# One run per line: scene, bot aim ("-" for none), seconds, then label@time shots.
runs=(
  "1 - 1 hint@0.4"
  "10 success 17 gate@3.6 flasher-frame@6.2 frame-set@8.3 dog-frame@10.0 tall-stack@12.0 lamp-frame@12.4 walkway@16.0"
  "7 success 7 glass-frame@6.3"
  "8 success 9 dog@8.3"
  "5 success 26 climb@19.5 jump@22.6 win@25.0"
  "3 fail 17 loss@16.0"
)

for size in 1080x1920 780x1688 1536x2048 1920x1080; do
  pairs=()
  for run in "${runs[@]}"; do
    read -r scene aim seconds list <<<"$run"
    args=()
    [ "$aim" != "-" ] && args+=(--bot "$aim")
    for shot in $list; do
      label=${shot%@*} t=${shot#*@}
      args+=(--screenshot-at "$t:$shots/$size-$label.png")
      pairs+=("$label=$shots/$size-$label.png")
    done
    "$game" --headless --seed 7 --scene "$scene" --seconds "$seconds" --no-save --size "$size" \
      "${args[@]}" >/dev/null
  done
  /usr/bin/python3 tools/contact_sheet.py "$out/$size.jpg" 300 "airport-runner at $size" "${pairs[@]}"
done
