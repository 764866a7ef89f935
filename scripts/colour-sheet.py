#!/usr/bin/env python3
"""Colour-vision contact sheet: each luggage colour's pieces, gate and frames as drawn,
and as a player with protanopia, deuteranopia or tritanopia sees them (the
full-severity Machado matrices on linear RGB, as the game's tests simulate them).

    colour-sheet.py PICTURES_DIR OUT.jpg   (PICTURES_DIR holds ar-showcase's PNGs)
"""
import sys
from pathlib import Path

from PIL import Image, ImageDraw

COLOURS = ["red", "blue", "green", "yellow", "purple", "orange"]
MATRICES = {
    "as drawn": None,
    "protanopia": [0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216,
                   -0.003882, -0.048116, 1.051998],
    "deuteranopia": [0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413,
                     -0.011820, 0.042940, 0.968881],
    "tritanopia": [1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602,
                   0.004733, 0.691367, 0.303900],
}
TILE = (480, 180)
LABEL = 28
MAX_BYTES = 300 * 1024


def to_linear(c):
    c /= 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(c):
    c = min(max(c, 0.0), 1.0)
    return round(255 * (c * 12.92 if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055))


LINEAR = [to_linear(float(i)) for i in range(256)]


def simulate(image, m):
    if m is None:
        return image
    out = Image.new("RGB", image.size)
    src = image.load()
    dst = out.load()
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            r, g, b = (LINEAR[v] for v in src[x, y][:3])
            dst[x, y] = (to_srgb(m[0] * r + m[1] * g + m[2] * b),
                         to_srgb(m[3] * r + m[4] * g + m[5] * b),
                         to_srgb(m[6] * r + m[7] * g + m[8] * b))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pictures, out = Path(sys.argv[1]), Path(sys.argv[2])
    sheet = Image.new("RGB", (TILE[0] * len(MATRICES), LABEL + TILE[1] * len(COLOURS)), "white")
    draw = ImageDraw.Draw(sheet)
    for col, name in enumerate(MATRICES):
        draw.text((col * TILE[0] + 8, 8), name, fill="black")
    for row, colour in enumerate(COLOURS):
        path = pictures / f"{colour}.png"
        if not path.is_file():
            sys.exit(f"colour-sheet: {path} is missing (run ar-showcase first)")
        tile = Image.open(path).convert("RGB").resize(TILE, Image.LANCZOS)
        for col, m in enumerate(MATRICES.values()):
            sheet.paste(simulate(tile, m), (col * TILE[0], LABEL + row * TILE[1]))
    for quality in (85, 75, 65, 55):
        sheet.save(out, quality=quality, optimize=True)
        if out.stat().st_size <= MAX_BYTES:
            break
    else:
        sys.exit(f"colour-sheet: {out} is over {MAX_BYTES} bytes")
    print(f"{out}: {out.stat().st_size // 1024} KB")


if __name__ == "__main__":
    main()
