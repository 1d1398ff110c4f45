#!/usr/bin/env python3
"""Writes the program's icon: the green status ball at 16, 32 and 48 pixels.

The ball is drawn like the tray images (shaded disc, highlight at the upper
left, anti-aliased rim). Usage: tools/make_icon.py shell/win32/zarvex.ico
"""
import math
import struct
import sys

BASE = (0, 200, 40)  # the green tray image


def ball(size):
    """Rows from the top of (r, g, b, a) pixels."""
    radius = size / 2.0 - 0.5
    cx = cy = size / 2.0
    hx, hy = cx - radius * 0.35, cy - radius * 0.4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            d = math.hypot(px - cx, py - cy)
            coverage = min(max(radius + 0.5 - d, 0.0), 1.0)
            if coverage <= 0:
                row.append((0, 0, 0, 0))
                continue
            shade = 0.55 + 0.45 * (1.0 - min(1.0, d / radius))
            light = max(0.0, 1.0 - math.hypot(px - hx, py - hy) / (radius * 0.8))

            def channel(c):
                v = c * shade + (255.0 - c * shade) * light * light * 0.85
                return int(min(max(v, 0.0), 255.0))

            row.append((channel(BASE[0]), channel(BASE[1]), channel(BASE[2]), int(coverage * 255)))
        rows.append(row)
    return rows


def dib(size):
    """A 32-bit icon image: header, colour rows bottom-up, AND mask."""
    rows = ball(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    color = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + color + bytes(mask)


def main(path):
    sizes = (16, 32, 48)
    images = [dib(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "shell/win32/zarvex.ico")
