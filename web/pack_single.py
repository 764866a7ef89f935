"""Packs a folder into the single file's one data pack (see
src/app/web/packed_assets.h): entries of path and bytes, zlib-compressed, so that
the JSON of every level takes a fraction of its size inside the page.

usage: pack_single.py DIR OUT.pack
"""
import pathlib
import struct
import sys
import zlib


def main(src, out):
    src = pathlib.Path(src)
    body = bytearray()
    for path in sorted(p for p in src.rglob("*") if p.is_file()):
        name = path.relative_to(src).as_posix().encode("utf-8")
        data = path.read_bytes()
        body += struct.pack("<I", len(name)) + name + struct.pack("<I", len(data)) + data
    pathlib.Path(out).write_bytes(zlib.compress(bytes(body), 9))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
