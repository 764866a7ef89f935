#!/usr/bin/env bash
# Builds the web game (with the single file) and measures it: bench/web/run.sh [--runs N]
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/web.sh --single-file >/dev/null
stamp=tests/web/node_modules/.installed-lock.json
if ! cmp -s tests/web/package-lock.json "$stamp"; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  cp tests/web/package-lock.json "$stamp"
fi
exec node bench/web/measure.js "$@"
