#!/usr/bin/env bash
# Builds the web game and measures its frame work and heap: bench/web/frame_time.sh [--levels N]
# (see frame_time.js). Takes a few minutes: two levels played in real time, one at 4x CPU.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/web.sh >/dev/null
stamp=tests/web/node_modules/.installed-lock.json
if ! cmp -s tests/web/package-lock.json "$stamp"; then
  (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp tests/web/package-lock.json "$stamp"
fi
exec node bench/web/frame_time.js "$@"
