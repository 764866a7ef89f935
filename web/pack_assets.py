"""Copies the game's data for packing into the web build: JSON without the layout
whitespace (smaller to send; the same values), other files as they are, and the
editing tools left out. A file that does not parse is copied unchanged, so that the
game reports it at start exactly as the desktop build does.

usage: pack_assets.py ASSETS_DIR OUT_DIR
"""
import json
import pathlib
import shutil
import sys

SKIPPED = {"tools"}


def main(src, out):
    src, out = pathlib.Path(src), pathlib.Path(out)
    if out.exists():
        shutil.rmtree(out)
    for path in sorted(src.rglob("*")):
        rel = path.relative_to(src)
        if rel.parts[0] in SKIPPED or path.is_dir():
            continue
        target = out / rel
        target.parent.mkdir(parents=True, exist_ok=True)
        if path.suffix == ".json":
            text = path.read_text(encoding="utf-8")
            try:
                text = json.dumps(json.loads(text), ensure_ascii=False, separators=(",", ":"))
            except ValueError:
                pass
            target.write_text(text, encoding="utf-8")
        else:
            shutil.copyfile(path, target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
