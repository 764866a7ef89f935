#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need.
# Idempotent, and quiet when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libglm-dev nlohmann-json3-dev libstb-dev
  libglfw3-dev libegl1-mesa-dev libopenal-dev libgles2-mesa-dev libgl1-mesa-dri mesa-utils-bin
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libbullet-dev
)
# Extra groups: web build and browser tests, benchmarks, fuzzing, contact sheets.
case "${1:-}" in
  --web) packages+=(emscripten chromium fonttools python3)
         # nodejs may come from elsewhere with npm inside it; then Debian's would conflict.
         command -v node >/dev/null || packages+=(nodejs)
         command -v npm >/dev/null || packages+=(npm) ;;
  --bench) packages+=(libbullet-dev gnuplot-nox valgrind) ;;
  --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
  --pictures) packages+=(python3-pil) ;;
  "") ;;
  *) echo "usage: $0 [--web|--bench|--fuzz|--pictures]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
