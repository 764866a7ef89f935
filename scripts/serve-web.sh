#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/web.sh) on this machine only:
#   scripts/serve-web.sh [PORT]     (default 8080), then open http://127.0.0.1:PORT/
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
case "$port" in
  ''|*[!0-9]*) echo "usage: $0 [PORT]" >&2; exit 2 ;;
esac
[ -f build-web/index.html ] || { echo "serve-web.sh: no build-web/index.html; run scripts/web.sh first" >&2; exit 1; }
echo "Airport Runner: http://127.0.0.1:$port/"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
