#!/usr/bin/env python3
"""Draws the artwork of the rating bar and the empty-list watermark into resources/images.

The two star strips share one layout in a 420-unit-wide strip: five stars 64 units wide, the
first starting 5 units in, each followed by a 22.5-unit gap. The bar uncovers
(5 + 64 n + 22.5 trunc(n)) / 420 of the orange strip for a score n, so whole stars and the
fraction of a partial star show exactly.

Plain Python (zlib only), so the images can be drawn again anywhere:
    tools/artwork/list_artwork.py resources/images
"""

import math
import struct
import sys
import zlib

SUPERSAMPLE = 4


def png(path, width, height, pixels):
    """Writes straight RGBA rows as an 8-bit PNG."""
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def inside(polygon, x, y):
    result = False
    j = len(polygon) - 1
    for i, (xi, yi) in enumerate(polygon):
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def render(width, height, shapes, colour):
    """Each pixel's coverage by any of the polygons, supersampled, in one colour."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = px + (sx + 0.5) / SUPERSAMPLE
                    y = py + (sy + 0.5) / SUPERSAMPLE
                    if any(inside(shape, x, y) for shape in shapes):
                        hits += 1
            alpha = round(255 * hits / (SUPERSAMPLE * SUPERSAMPLE))
            row += list(colour) + [alpha] if alpha else [0, 0, 0, 0]
        rows.append(row)
    return rows


def star(cx, cy, outer):
    inner = outer * math.sin(math.radians(18)) / math.sin(math.radians(54))
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = math.radians(-90 + 36 * k)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def star_strip(scale):
    """The five stars in a 420 x 64 unit strip, in pixels of the given scale."""
    outer = 32 / math.cos(math.radians(18))  # the star's width is the 64-unit slot
    shapes = []
    for k in range(5):
        cx = (5 + 32 + 86.5 * k) * scale
        # Top and bottom points an equal way from the strip's edges.
        cy = (64 + outer - outer * math.cos(math.radians(36))) / 2 * scale
        shapes.append(star(cx, cy, outer * scale))
    return shapes


def outline_box(width, height, scale):
    """An empty tray: a rounded frame with two text lines, in the middle of the image."""
    def rect(x, y, w, h):
        return [(x * scale, y * scale), ((x + w) * scale, y * scale), ((x + w) * scale, (y + h) * scale),
                (x * scale, (y + h) * scale)]
    t = 3
    return [
        rect(20, 24, 80, t), rect(20, 24, t, 72), rect(97, 24, t, 72), rect(20, 93, 80, t),
        rect(36, 46, 48, t), rect(36, 60, 48, t), rect(36, 74, 30, t),
    ]


def main(folder):
    scale = 2
    grey = (216, 216, 216)
    orange = (255, 139, 15)
    strip = star_strip(0.5 * scale)  # 210 x 32 points
    png(f"{folder}/stars_bg_gray@2x.png", 420, 64, render(420, 64, strip, grey))
    png(f"{folder}/stars_bg_orange@2x.png", 420, 64, render(420, 64, strip, orange))
    png(f"{folder}/icon_listview_blank@2x.png", 240, 240, render(240, 240, outline_box(120, 120, scale), (204, 204, 204)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
