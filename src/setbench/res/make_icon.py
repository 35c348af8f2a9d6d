#!/usr/bin/env python3
"""Writes setbench.ico: the tool's 32 x 32 icon, a grey square with a darker frame and a
gear-like cross (flat colours; the shipped product replaces it with its artwork).

    python3 src/setbench/res/make_icon.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 32
BACK = (186, 186, 186)
FRAME = (77, 77, 77)
MARK = (117, 117, 117)


def pixel(x, y):
    if x in (0, SIZE - 1) or y in (0, SIZE - 1):
        return FRAME
    if 12 <= x <= 19 or 12 <= y <= 19:
        if 5 <= x <= 26 and 5 <= y <= 26:
            return MARK
    return BACK


def icon():
    rows = b""
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        for x in range(SIZE):
            r, g, b = pixel(x, y)
            rows += bytes((b, g, r, 255))
    mask = b"\0" * (SIZE * SIZE // 8)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = header + rows + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    return directory + image


if __name__ == "__main__":
    with open(os.path.join(HERE, "setbench.ico"), "wb") as f:
        f.write(icon())
