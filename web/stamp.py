"""Stamps a web build with its version: the hash of the contents of every file the
game is made of. The page asks for each file with ?v=HASH and the service worker
keeps that build in a cache of that name, so a new build replaces the old one
whole, never file by file.

Reads web/index.html and web/sw.js beside this script as the templates and writes
index.html and sw.js into the build folder, whose other files are already there.

usage: stamp.py BUILD_DIR
"""
import hashlib
import json
import pathlib
import sys

# The game's files, each asked for with the build's hash.
VERSIONED = ["airport.js", "airport.wasm", "assets.js", "assets.data"]
# Asked for by the browser itself (install, icons): kept under their own names.
PLAIN = ["manifest.webmanifest", "icon.svg", "icon-192.png", "icon-512.png"]
MARK = "__AR_BUILD__"


def main(build_dir):
    build = pathlib.Path(build_dir)
    here = pathlib.Path(__file__).resolve().parent
    page = (here / "index.html").read_text(encoding="utf-8")
    worker = (here / "sw.js").read_text(encoding="utf-8")

    digest = hashlib.sha256()
    for name in VERSIONED + PLAIN:
        path = build / name
        if not path.is_file():
            sys.exit(f"stamp.py: {path} is missing")
        digest.update(name.encode() + b"\0" + path.read_bytes() + b"\0")
    digest.update(page.encode() + worker.encode())
    version = digest.hexdigest()[:16]

    for name in VERSIONED:
        tag = f'src="{name}"'
        if name.endswith(".js"):
            if tag not in page:
                sys.exit(f"stamp.py: the page has no {tag}")
            page = page.replace(tag, f'src="{name}?v={version}"')
    if MARK not in page or MARK not in worker:
        sys.exit(f"stamp.py: {MARK} is missing from the page or the worker")
    page = page.replace(MARK, version)
    files = [f"{name}?v={version}" for name in VERSIONED] + PLAIN
    worker = worker.replace(MARK, version).replace("__AR_FILES__", json.dumps(files))
    (build / "index.html").write_text(page, encoding="utf-8")
    (build / "sw.js").write_text(worker, encoding="utf-8")
    print(version)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
