#!/usr/bin/env python3
"""Draws the artwork of the screens' bars into resources/images (@2x): the back arrow, its
pressed form and the close cross, each a round-capped stroke.

Plain Python (the PNG writer of list_artwork.py), so the images can be drawn again anywhere:
    tools/artwork/shell_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402

SUPERSAMPLE = 4


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def strokes(path, width, height, segments, half_width, colour):
    """Round-capped strokes of the given segments (pixel coordinates) in one colour."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            covered = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    px = x + (sx + 0.5) / SUPERSAMPLE
                    py = y + (sy + 0.5) / SUPERSAMPLE
                    if any(segment_distance(px, py, *s) <= half_width for s in segments):
                        covered += 1
            alpha = round(255 * covered / (SUPERSAMPLE * SUPERSAMPLE))
            row += [colour[0], colour[1], colour[2], alpha]
        rows.append(row)
    png(path, width, height, rows)


def main(folder):
    # 12 x 21 points: a chevron pointing left.
    chevron = [(20.0, 3.0, 4.0, 21.0), (4.0, 21.0, 20.0, 39.0)]
    strokes(f"{folder}/f5_icon_arrow_left@2x.png", 24, 42, chevron, 2.4, (51, 51, 51))
    strokes(f"{folder}/f5_icon_arrow_left_press@2x.png", 24, 42, chevron, 2.4, (255, 139, 15))
    # 20 x 20 points: a cross.
    cross = [(7.0, 7.0, 33.0, 33.0), (33.0, 7.0, 7.0, 33.0)]
    strokes(f"{folder}/webview_icon_close@2x.png", 40, 40, cross, 2.2, (102, 102, 102))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
