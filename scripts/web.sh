#!/usr/bin/env bash
# Builds the browser game with emscripten into build-web/: index.html, airport.js,
# airport.wasm, the packed assets (assets.js + assets.data), manifest and icons, and
# the service worker (sw.js) that keeps the build for offline play.
#   scripts/web.sh                  the page and its files
#   scripts/web.sh --single-file    also build-web/airport-runner.html: one file with
#                                   code, assets and icons inlined (no requests)
#   scripts/web.sh --profiling      the page with its function names kept, for CPU
#                                   profiles (bench/web/profile.js), into
#                                   build-web-profile/ (objects in build/web-profile)
# Objects are kept in build/web. Needs Debian's emscripten, cmake, ninja and fonttools.
# AR_WEB_ASSETS=DIR packs another assets folder (default: assets/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
single=0
profiling=0
for a in "$@"; do
  case "$a" in
    --single-file) single=1 ;;
    --profiling) profiling=1 ;;
    *) echo "usage: $0 [--single-file] [--profiling]" >&2; exit 2 ;;
  esac
done
for tool in emcmake em++ cmake ninja pyftsubset; do
  command -v "$tool" >/dev/null || { echo "web.sh: $tool is missing (scripts/deps.sh --web)" >&2; exit 1; }
done
# Debian's emscripten finds its JavaScript tools (acorn and friends) here.
export NODE_PATH=/usr/share/nodejs

assets=$(realpath "${AR_WEB_ASSETS:-$root/assets}")
work=$root/build/web
out=$root/build-web
link_flags=""
if [ "$profiling" = 1 ]; then
  work=$root/build/web-profile
  out=$root/build-web-profile
  link_flags="--profiling-funcs"
fi
mkdir -p "$work/include" "$work/font" "$out"
# The header-only libraries, and nothing else of /usr/include.
for lib in glm nlohmann stb; do ln -sfn "/usr/include/$lib" "$work/include/$lib"; done

# The interface font: only the glyphs the game can show (printable ASCII and any
# other character its scene data uses), so the atlas is small and quick to bake.
font_src=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
font=$work/font/interface.ttf
extra=$(find "$assets" -name '*.json' -exec cat {} + | LC_ALL=C.UTF-8 grep -o '[^ -~[:space:]]' | sort -u | tr -d '\n' || true)
if [ ! -f "$font" ] || [ "$font_src" -nt "$font" ] || [ "$extra" != "$(cat "$work/font/extra.txt" 2>/dev/null)" ]; then
  pyftsubset "$font_src" --unicodes="U+0020-007E" ${extra:+--text="$extra"} \
    --no-hinting --drop-tables+=FFTM --output-file="$font"
  printf '%s' "$extra" >"$work/font/extra.txt"
fi

# The data as packed: compact JSON, no editing tools.
packed=$work/assets
/usr/bin/python3 web/pack_assets.py "$assets" "$packed"
# The same, compressed into one pack for the single file.
/usr/bin/python3 web/pack_single.py "$packed" "$work/assets.pack"

emcmake cmake -S src/app/web -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DAR_WEB_INCLUDE="$work/include" -DAR_WEB_ASSETS="$packed" -DAR_WEB_FONT="$font" \
  -DAR_WEB_PACK="$work/assets.pack" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >/dev/null
targets=(airport)
[ "$single" = 1 ] && targets+=(airport_single)
cmake --build "$work/cmake" --target "${targets[@]}" -j "${AR_JOBS:-4}"

# The packed assets: one data file and its loader, fetched before the game starts.
/usr/bin/python3 /usr/share/emscripten/tools/file_packager.py "$out/assets.data" \
  --preload "$packed@/assets" "$font@/font/interface.ttf" \
  --js-output="$out/assets.js" --no-node >/dev/null

cp "$work/cmake/airport.js" "$work/cmake/airport.wasm" "$out/"
cp web/manifest.webmanifest web/icon.svg web/icon-192.png web/icon-512.png "$out/"
# The page and the service worker, stamped with the hash of the build's contents.
version=$(/usr/bin/python3 web/stamp.py "$out")

if [ "$single" = 1 ]; then
  /usr/bin/python3 web/inline.py web/index.html "$work/cmake/airport_single.js" "$out/airport-runner.html"
fi
echo "web build: $out (version $version)"
