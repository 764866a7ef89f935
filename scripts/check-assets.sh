#!/usr/bin/env bash
# The committed scenes, prefabs and build list are what assets/tools writes: the
# tools run on a copy of assets/ (their outputs removed first, so a file the tools
# no longer write shows up too) and the copy is compared with the real folder.
# Run by CTest as AssetsRegenerate; prints the differences and fails on any.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r assets "$tmp/assets"
rm -rf "$tmp/assets/prefabs" "$tmp/assets/build.json" "$tmp"/assets/scenes/level*.json
if ! python3 "$tmp/assets/tools/build_assets.py" >"$tmp/log" 2>&1; then
  cat "$tmp/log"
  echo "assets: the level tool failed"
  exit 1
fi
if ! diff -r --exclude=__pycache__ assets "$tmp/assets"; then
  echo "assets: the committed files differ from what assets/tools writes; run"
  echo "  python3 assets/tools/build_assets.py   and commit the result"
  exit 1
fi
echo "assets: the committed files are what assets/tools writes"
