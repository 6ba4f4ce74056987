#!/usr/bin/env python3
"""Draws the unselected mark of the followed-passengers grid into resources/images (a grey ring
the size of the checked box).

Plain Python (zlib only), so the pictures can be drawn again anywhere:
    tools/artwork/attention_artwork.py          # from the repository's root
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, render  # noqa: E402

RING = (179, 179, 179)


def circle(cx, cy, r, steps=64):
    return [(cx + r * math.cos(2 * math.pi * k / steps), cy + r * math.sin(2 * math.pi * k / steps)) for k in range(steps)]


def unselected_mark(size):
    r = size / 2
    outer = circle(r, r, r - 1)
    inner = circle(r, r, r - 3.5)
    disc = render(size, size, [outer], RING)
    hole = render(size, size, [inner], RING)
    # The ring: the outer disc's cover less the inner one's.
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            alpha = max(0, disc[y][4 * x + 3] - hole[y][4 * x + 3])
            row += list(RING) + [alpha] if alpha else [0, 0, 0, 0]
        rows.append(row)
    return rows


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    images = os.path.join(root, "resources", "images")
    png(os.path.join(images, "icon_attention_unselect@2x.png"), 36, 36, unselected_mark(36))


if __name__ == "__main__":
    main()
