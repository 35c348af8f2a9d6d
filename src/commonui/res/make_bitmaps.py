#!/usr/bin/env python3
"""Writes the skin pictures: dist/image/ (titlelogo, closeUp, closeHover, bgbg) and the hover
button's three pictures here. Plain, quiet colours (a dark blue logo, greys, a red close button
under the mouse), each distinct, so that a screenshot tells which picture is drawn. 4-bit BMPs, rows bottom-up as the format wants; the colours below are top-down.

    python3 src/commonui/res/make_bitmaps.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))

LOGO = (31, 78, 140)         # titlelogo.bmp, 7 x 7
CLOSE = (120, 128, 140)      # closeUp.bmp: the 14 x 14 normal button ...
CLOSE_RING = (70, 80, 96)    # ... and the ring that only the 16 x 16 pressed look shows
CLOSE_HOVER = (200, 70, 70)  # closeHover.bmp, 14 x 14
BG_UNUSED = (244, 238, 226)  # bgbg.bmp rows 0-7
BG_PIECE = (150, 156, 166)   # bgbg.bmp rows 8-9: the 4 x 2 piece the frame strips stretch
BUTTON_NORMAL = (236, 238, 242)
BUTTON_PRESSED = (200, 206, 214)
BUTTON_HOVER = (64, 100, 160)


def bmp4(width, height, pixel):
    """A 4-bit BMP; pixel(x, y) gives an (r, g, b) for the top-down position."""
    colours = []
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            c = pixel(x, y)
            if c not in colours:
                colours.append(c)
            row.append(colours.index(c))
        rows.append(row)
    assert len(colours) <= 16
    stride = ((width + 1) // 2 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for i in range(0, width, 2):
            hi = row[i]
            lo = row[i + 1] if i + 1 < width else 0
            line.append(hi << 4 | lo)
        line.extend(b"\0" * (stride - len(line)))
        data.extend(line)
    palette = bytearray()
    for i in range(16):
        r, g, b = colours[i] if i < len(colours) else (0, 0, 0)
        palette.extend((b, g, r, 0))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    return header + info + bytes(palette) + bytes(data)


def solid(colour):
    return lambda x, y: colour


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)


def main():
    image = os.path.join(ROOT, "dist", "image")
    write(os.path.join(image, "titlelogo.bmp"), bmp4(7, 7, solid(LOGO)))
    write(os.path.join(image, "closeUp.bmp"),
          bmp4(16, 16, lambda x, y: CLOSE if x < 14 and y < 14 else CLOSE_RING))
    write(os.path.join(image, "closeHover.bmp"), bmp4(14, 14, solid(CLOSE_HOVER)))
    write(os.path.join(image, "bgbg.bmp"), bmp4(4, 10, lambda x, y: BG_PIECE if y >= 8 else BG_UNUSED))
    write(os.path.join(HERE, "skinbtn_normal.bmp"), bmp4(125, 63, solid(BUTTON_NORMAL)))
    write(os.path.join(HERE, "skinbtn_pressed.bmp"), bmp4(125, 63, solid(BUTTON_PRESSED)))
    write(os.path.join(HERE, "skinbtn_hover.bmp"), bmp4(125, 63, solid(BUTTON_HOVER)))


if __name__ == "__main__":
    main()
