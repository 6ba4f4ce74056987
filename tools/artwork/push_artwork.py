#!/usr/bin/env python3
"""Draws the artwork of the grabbed-order pop-up and the reminder choosers into resources/images:
the gender icons, the certified-driver badge, the chosen-item check mark and the car photo
placeholder. Same drawing as list_artwork.py (polygons, supersampled, one colour each).

    tools/artwork/push_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, render  # noqa: E402


def circle(cx, cy, r, steps=48):
    return [(cx + r * math.cos(2 * math.pi * k / steps), cy + r * math.sin(2 * math.pi * k / steps)) for k in range(steps)]


def stroke(points, width):
    """A polyline as one polygon per segment (square ends)."""
    shapes = []
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
        ex, ey = (x1 - x0) / length * width / 2, (y1 - y0) / length * width / 2
        shapes.append([(x0 + nx - ex, y0 + ny - ey), (x1 + nx + ex, y1 + ny + ey), (x1 - nx + ex, y1 - ny + ey),
                       (x0 - nx - ex, y0 - ny - ey)])
    return shapes


def overlay(base, top):
    """Draws the rows of `top` over `base` (straight alpha)."""
    out = []
    for brow, trow in zip(base, top):
        row = []
        for i in range(0, len(brow), 4):
            br, bg, bb, ba = brow[i:i + 4]
            tr, tg, tb, ta = trow[i:i + 4]
            a = ta + ba * (255 - ta) // 255
            if a == 0:
                row += [0, 0, 0, 0]
                continue
            mix = lambda t, b: (t * ta + b * ba * (255 - ta) // 255) // a  # noqa: E731
            row += [mix(tr, br), mix(tg, bg), mix(tb, bb), a]
        out.append(row)
    return out


def gender_icon(colour, male):
    size = 28
    disc = render(size, size, [circle(14, 14, 13.5)], colour)
    if male:  # a ring with an arrow to the upper right
        mark = stroke([(8, 20), (19, 9)], 2.6) + stroke([(13, 8.5), (19.5, 8.5), (19.5, 15)], 2.6)
    else:  # a ring over a cross
        mark = stroke([(14, 15), (14, 23)], 2.6) + stroke([(10.5, 20), (17.5, 20)], 2.6)
    ring = [circle(12 if male else 14, 16 if male else 10, 5)]
    hole = [circle(12 if male else 14, 16 if male else 10, 2.8)]
    white = render(size, size, mark + ring, (255, 255, 255))
    inner = render(size, size, hole, colour)
    return overlay(overlay(disc, white), inner)


def main(folder):
    png(f"{folder}/icon_male@2x.png", 28, 28, gender_icon((74, 144, 226), True))
    png(f"{folder}/icon_female@2x.png", 28, 28, gender_icon((246, 104, 148), False))
    orange = (255, 139, 15)
    badge = overlay(render(28, 28, [circle(14, 14, 13.5)], orange),
                    render(28, 28, stroke([(8, 9), (14, 20), (20, 9)], 3), (255, 255, 255)))
    png(f"{folder}/icon_vip@2x.png", 28, 28, badge)
    png(f"{folder}/icon_check_orange@2x.png", 40, 32, render(40, 32, stroke([(4, 16), (15, 27), (36, 5)], 4), orange))
    png(f"{folder}/bj_photo_default@2x.png", 160, 80,
        overlay(render(160, 80, [[(0, 0), (160, 0), (160, 80), (0, 80)]], (236, 236, 236)),
                render(160, 80, stroke([(56, 56), (72, 38), (86, 50), (96, 42), (106, 56)], 3), (204, 204, 204))))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
