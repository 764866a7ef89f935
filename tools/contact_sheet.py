#!/usr/bin/python3
"""Tiles the runner's screenshots into one small labelled contact sheet (JPEG), lowering
the quality until the file fits the size limit, so the repository stays light.

    contact_sheet.py OUT.jpg MAX_KB TITLE LABEL=PNG [LABEL=PNG ...]"""

import io
import sys

from PIL import Image, ImageDraw, ImageFont

SHEET_WIDTH = 1800  # pixels; the thumbnails share it
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
MAX_SHOTS = 40


def font(size):
    try:
        return ImageFont.truetype(FONT, size)
    except OSError:
        return ImageFont.load_default()


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    out, max_kb, title = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    shots = [a.split("=", 1) for a in sys.argv[4:]]
    if len(shots) > MAX_SHOTS or any(len(s) != 2 for s in shots):
        sys.exit("contact_sheet: give 1 to %d LABEL=PNG pairs" % MAX_SHOTS)
    images = [Image.open(path).convert("RGB") for _, path in shots]
    w, h = images[0].size
    cols = 7 if h > w else 4
    thumb_w = SHEET_WIDTH // cols
    thumb_h = round(thumb_w * h / w)
    label_h, title_h = 30, 46
    rows = (len(images) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * thumb_w, title_h + rows * (thumb_h + label_h)), (24, 28, 40))
    draw = ImageDraw.Draw(sheet)
    draw.text((10, 8), title, fill=(255, 255, 255), font=font(28))
    for i, ((label, _), im) in enumerate(zip(shots, images)):
        x = (i % cols) * thumb_w
        y = title_h + (i // cols) * (thumb_h + label_h)
        draw.text((x + 6, y + 4), label, fill=(255, 214, 90), font=font(20))
        sheet.paste(im.resize((thumb_w - 4, thumb_h), Image.LANCZOS), (x + 2, y + label_h))
    for quality in range(85, 30, -5):
        data = io.BytesIO()
        sheet.save(data, "JPEG", quality=quality, optimize=True)
        if data.tell() <= max_kb * 1024:
            break
    else:
        sys.exit("contact_sheet: %s does not fit in %d KB" % (out, max_kb))
    with open(out, "wb") as f:
        f.write(data.getvalue())
    print("%s: %d KB, quality %d" % (out, data.tell() // 1024, quality))


if __name__ == "__main__":
    main()
