#!/usr/bin/env bash
# Installs what is needed, builds, and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh release
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x scripts/serve-web.sh ]; then
  echo "No display here: building the web game instead."
  scripts/deps.sh --web
  scripts/web.sh
  exec scripts/serve-web.sh "${1:-8080}"
fi
exec build/release/src/app/airport-runner "$@"
