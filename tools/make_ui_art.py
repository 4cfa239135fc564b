#!/usr/bin/env python3
"""Writes the interface's small pictures into content/templates/ui (RGBA PNG), beside the level
canvas that shows them: the leaf on the balance bar's green end and the smoke on its red end.

Each is drawn from a few shapes, sampled 4 x 4 times a pixel for soft edges; the output is
deterministic. Run again after changing a shape.
"""
import math
import os
import struct
import zlib

from content_files import CONTENT

OUT = os.path.join(CONTENT, "templates", "ui")
SIZE = 32
SUB = 4


def png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def draw(layers):
    """layers: (inside(x, y) -> bool, (r, g, b)) painted in order over a clear square; x and y
    run 0..1 across and down."""
    out = []
    for py in range(SIZE):
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / SIZE
                    y = (py + (sy + 0.5) / SUB) / SIZE
                    colour = None
                    for inside, c in layers:
                        if inside(x, y):
                            colour = c
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            n = SUB * SUB
            # Colour kept unpremultiplied: the average of the covered samples.
            if a:
                out += [round(r / a), round(g / a), round(b / a), round(255 * a / n)]
            else:
                out += [0, 0, 0, 0]
    return out


def leaf(scale):
    """A leaf pointing up and right: two circular arcs meeting at its tips."""
    def inside(x, y):
        # Into the leaf's own frame: u along it, v across.
        cx, cy = x - 0.5, y - 0.5
        u = (cx - cy) / math.sqrt(2)
        v = (cx + cy) / math.sqrt(2)
        half = 0.42 * scale
        width = 0.2 * scale
        if abs(u) > half:
            return False
        # The arc through both tips and (0, width).
        r = (half * half + width * width) / (2 * width)
        return u * u + (abs(v) + r - width) ** 2 <= r * r
    return inside


def leaf_rib(x, y):
    cx, cy = x - 0.5, y - 0.5
    u = (cx - cy) / math.sqrt(2)
    v = (cx + cy) / math.sqrt(2)
    return abs(v) < 0.025 and -0.36 < u < 0.3


def leaf_stalk(x, y):
    cx, cy = x - 0.5, y - 0.5
    u = (cx - cy) / math.sqrt(2)
    v = (cx + cy) / math.sqrt(2)
    return abs(v) < 0.03 and -0.5 < u <= -0.3


def circles(items):
    def inside(x, y):
        return any((x - cx) ** 2 + (y - cy) ** 2 <= r * r for cx, cy, r in items)
    return inside


# A chimney stack, and three puffs rising to the right from its mouth, overlapping as a cloud.
PUFFS = [(0.38, 0.5, 0.15), (0.56, 0.38, 0.14), (0.72, 0.26, 0.12)]


def chimney(x, y):
    return 0.2 < x < 0.36 and 0.58 < y < 0.86


def disc(r):
    return circles([(0.5, 0.5, r)])


def main():
    os.makedirs(OUT, exist_ok=True)
    # Each on a pale disc, so it reads on the bar's green and red alike.
    leaf_layers = [
        (disc(0.5), (236, 248, 226)),
        (leaf_stalk, (27, 94, 32)),
        (leaf(0.9), (27, 94, 32)),
        (leaf(0.72), (88, 190, 44)),
        (leaf_rib, (27, 94, 32)),
    ]
    smoke_layers = [
        (disc(0.5), (250, 232, 226)),
        (chimney, (70, 52, 48)),
        (circles([(cx, cy, r + 0.04) for cx, cy, r in PUFFS]), (48, 48, 52)),
        (circles(PUFFS), (120, 120, 126)),
        (circles([(cx - 0.04, cy - 0.04, r * 0.45) for cx, cy, r in PUFFS]), (170, 170, 176)),
    ]
    for name, layers in (("leaf_icon.png", leaf_layers), ("smoke_icon.png", smoke_layers)):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png(SIZE, SIZE, draw(layers)))


if __name__ == "__main__":
    main()
