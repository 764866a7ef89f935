#!/usr/bin/env bash
# The colour-vision contact sheet linked from the README: every luggage colour's
# pieces, gate and frames, as drawn and under three colour-vision deficiencies.
#   scripts/colour-sheet.sh [OUT.jpg]   (default docs/pictures/colour-vision.jpg)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/pictures/colour-vision.jpg}"
scripts/deps.sh --pictures
scripts/build.sh release >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build/release/tools/showcase/ar-showcase --out "$tmp" --assets assets >/dev/null
mkdir -p "$(dirname "$out")"
/usr/bin/python3 scripts/colour-sheet.py "$tmp" "$out"
