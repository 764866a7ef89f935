#!/usr/bin/env bash
# Builds the web game (page and single file) and runs its browser tests: Playwright
# (playwright-core from npm, in tests/web/node_modules) driving Debian's chromium
# headless, WebGL2 through SwiftShader. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian packages. nodejs may come from elsewhere with npm inside it: then there is
# no Debian npm to install (it would conflict), so tools are tested by command.
need=()
for p in emscripten chromium fonttools cmake ninja-build python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "test-web: installing ${need[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

scripts/web.sh --single-file

# playwright-core exactly as locked; it downloads no browser.
stamp=tests/web/node_modules/.installed-lock.json
if ! cmp -s tests/web/package-lock.json "$stamp"; then
  (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp tests/web/package-lock.json "$stamp"
fi
cd tests/web
exec node --test ./*.test.js
