#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (native, then sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh release
ctest --preset release -j "$(nproc)"
# The engine and game tests again under AddressSanitizer and UBSan.
scripts/build.sh asan
ctest --preset asan -j "$(nproc)"
# The web build in a real (headless) browser.
scripts/test-web.sh
