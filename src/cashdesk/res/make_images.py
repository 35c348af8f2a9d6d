#!/usr/bin/env python3
"""Writes the front end's pictures: the icon, the caption bitmaps (res/) and the client logo
velmora.bmp (dist/). Flat colours with a simple glyph each, so tests can find them by colour;
the shipped product replaces them with its artwork of the same sizes."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DIST = os.path.normpath(os.path.join(HERE, "..", "..", "..", "dist"))

LOGO = (31, 78, 140)
CLOSE, CLOSE_HOVER = (176, 48, 48), (232, 16, 16)
MINIMIZE, MINIMIZE_HOVER = (72, 96, 128), (40, 88, 216)
GLYPH = (255, 255, 255)
BACKDROP = (200, 200, 200)
VELMORA, VELMORA_BAND = (30, 90, 170), (250, 250, 250)
ICON, ICON_MARK = (30, 90, 170), (255, 255, 255)


def bmp(width, height, pixel):
    """A 24-bit bottom-up BMP; pixel(x, y) gives (r, g, b) with y from the top."""
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def ico(sizes, pixel):
    """An icon of 32-bit images (with an all-visible mask) of the given square sizes."""
    images = []
    for n in sizes:
        rows = b""
        for y in range(n - 1, -1, -1):
            rows += b"".join(bytes((b, g, r, 255)) for r, g, b in (pixel(x, y, n) for x in range(n)))
        mask = b"\0" * (((n + 31) // 32) * 4 * n)
        info = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
        images.append((n, info + rows + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def cross(colour):
    return lambda x, y: GLYPH if 3 <= x <= 10 and 3 <= y <= 10 and (x == y or x + y == 13) else colour


def bar(colour):
    return lambda x, y: GLYPH if 3 <= x <= 10 and 9 <= y <= 10 else colour


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    write(os.path.join(HERE, "caption_logo.bmp"), bmp(7, 7, lambda x, y: LOGO))
    write(os.path.join(HERE, "backdrop.bmp"), bmp(255, 194, lambda x, y: BACKDROP))
    write(os.path.join(HERE, "close.bmp"), bmp(14, 14, cross(CLOSE)))
    write(os.path.join(HERE, "close_hover.bmp"), bmp(14, 14, cross(CLOSE_HOVER)))
    write(os.path.join(HERE, "minimize.bmp"), bmp(14, 14, bar(MINIMIZE)))
    write(os.path.join(HERE, "minimize_hover.bmp"), bmp(14, 14, bar(MINIMIZE_HOVER)))
    write(os.path.join(HERE, "cashdesk.ico"),
          ico((32, 16), lambda x, y, n: ICON_MARK if n // 4 <= x < n - n // 4 and n * 2 // 5 <= y < n * 3 // 5 else ICON))
    write(os.path.join(DIST, "velmora.bmp"),
          bmp(120, 76, lambda x, y: VELMORA_BAND if 30 <= y < 46 else VELMORA))


if __name__ == "__main__":
    main()
