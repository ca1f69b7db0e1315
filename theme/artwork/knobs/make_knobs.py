#!/usr/bin/env python3
"""Draws the pot knob bitmaps of the skin: six knobs, each as square RGBA PNG files
at the pixel factors 1.0, 1.5, 2.0, 3.0 and 4.0.

The knob is a round cap lit from above (a vertical gradient) with a dark rim. It
fills only the middle of the square: the pot look-and-feel draws its value arc in
the ring around the cap and its pointer dot on top, so the cap carries no pointer
of its own. Disabled knobs are darker. Outside the cap the picture is transparent.

Run it from anywhere; it rewrites the PNG files beside itself:
    python3 theme/artwork/knobs/make_knobs.py
Standard library only, and the output is the same on every run.
"""

import math
import os
import struct
import zlib

FACTORS = [(1.0, "x100"), (1.5, "x150"), (2.0, "x200"), (3.0, "x300"), (4.0, "x400")]

# stem, pixels at factor 1.0, enabled
KNOBS = [
    ("poti36_enabled", 36, True),
    ("poti36_disabled", 36, False),
    ("poti40_enabled", 40, True),
    ("poti40_disabled", 40, False),
    ("poti48_enabled", 48, True),
    ("poti48_disabled", 48, False),
]

STYLES = {
    True: dict(top=(0x5C, 0x5C, 0x5C), bottom=(0x2B, 0x2B, 0x2B), rim=(0x14, 0x14, 0x14),
               highlight=0.10),
    False: dict(top=(0x3A, 0x3A, 0x3A), bottom=(0x26, 0x26, 0x26), rim=(0x14, 0x14, 0x14),
                highlight=0.04),
}

SUPERSAMPLING = 4

# The cap's radius as a share of half the picture. The value arc is 4 px wide at the
# edge of the pot (32 to 48 px), so the cap ends inside it with a little air.
CAP_RADIUS = 0.76


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def sample(x, y, style):
    """Colour and coverage (0 or 1) of one point of the unit knob, centre (0, 0),
    cap radius 1 including its rim."""
    r = math.hypot(x, y)
    if r > 1.0:
        return (0, 0, 0), 0.0

    if r > 0.90:
        return style["rim"], 1.0

    t = (y + 0.9) / 1.8
    colour = mix(style["top"], style["bottom"], max(0.0, min(1.0, t)))
    # A soft sheen on the upper half of the cap.
    sheen = style["highlight"] * max(0.0, 1.0 - math.hypot(x, y + 0.45) / 0.6)
    colour = mix(colour, (255, 255, 255), sheen)
    return colour, 1.0


def render(size, enabled):
    style = STYLES[enabled]
    rows = []
    n = SUPERSAMPLING
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(n):
                for sx in range(n):
                    x = ((px + (sx + 0.5) / n) / size) * 2.0 - 1.0
                    y = ((py + (sy + 0.5) / n) / size) * 2.0 - 1.0
                    colour, c = sample(x / CAP_RADIUS, y / CAP_RADIUS, style)
                    if c > 0.0:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        cover += c
            alpha = cover / (n * n)
            if cover > 0.0:
                rgb = [int(round(v / cover)) for v in acc]
            else:
                rgb = [0, 0, 0]
            row += bytes([rgb[0], rgb[1], rgb[2], int(round(alpha * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for stem, base, enabled in KNOBS:
        for factor, suffix in FACTORS:
            size = int(base * factor)
            path = os.path.join(folder, "%s_%s.png" % (stem, suffix))
            with open(path, "wb") as f:
                f.write(png(size, render(size, enabled)))
            print(path, size)


if __name__ == "__main__":
    main()
