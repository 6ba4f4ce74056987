#!/usr/bin/env python3
"""Draws the map's artwork into resources/images: the pins, the driver markers, the route line
textures, the callout's pieces and the map page's buttons, at @2x.

Each image is a stack of shapes (functions telling whether a point is inside), each shape in
one colour, laid over the ones below with 4 x 4 supersampling. Plain Python (zlib only):
    tools/artwork/map_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402

SUPERSAMPLE = 4
WHITE = (255, 255, 255, 255)


def draw(width, height, layers):
    """Composites (shape, rgba) layers over transparency; a colour may be a function of the point."""
    rows = []
    n = SUPERSAMPLE * SUPERSAMPLE
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = px + (sx + 0.5) / SUPERSAMPLE
                    y = py + (sy + 0.5) / SUPERSAMPLE
                    cr = cg = cb = ca = 0.0
                    for shape, colour in layers:
                        if shape(x, y):
                            lr, lg, lb, la = colour(x, y) if callable(colour) else colour
                            t = la / 255.0
                            cr, cg, cb = lr * t + cr * (1 - t), lg * t + cg * (1 - t), lb * t + cb * (1 - t)
                            ca = t + ca * (1 - t)
                    r, g, b, a = r + cr * ca, g + cg * ca, b + cb * ca, a + ca
            if a > 0:
                row += [round(r / a), round(g / a), round(b / a), round(255 * a / n)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def either(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def pin(w, h):
    """A teardrop standing on its tip at the bottom middle."""
    r = w / 2 - 1
    cx, cy = w / 2, r + 1
    # The tangents from the tip to the circle.
    tip = (cx, h - 1)
    d = tip[1] - cy
    half = math.asin(min(1.0, r / d))
    side = r * math.cos(half)
    ty = cy + r * math.sin(half)
    body = polygon([tip, (cx - side, ty), (cx + side, ty)])
    return either(circle(cx, cy, r), body), (cx, cy, r)


def person(cx, cy, s):
    """A head and shoulders."""
    head = circle(cx, cy - 0.28 * s, 0.22 * s)
    body = lambda x, y: (((x - cx) / (0.42 * s)) ** 2 + ((y - (cy + 0.42 * s)) / (0.4 * s)) ** 2 <= 1) and y <= cy + 0.4 * s
    return either(head, body)


def main(folder):
    s = 2  # pixels per point
    images = {}

    # Pins: the picker's centre pin, a route's start and end.
    w, h = 22 * s, 36 * s
    shape, (cx, cy, r) = pin(w, h)
    images["icon_position_green"] = (w, h, [(shape, (22, 176, 90, 255)), (circle(cx, cy, r * 0.38), WHITE)])
    w, h = 26 * s, 38 * s
    shape, (cx, cy, r) = pin(w, h)
    images["icon_start"] = (w, h, [(shape, (36, 178, 96, 255)), (circle(cx, cy, r * 0.42), WHITE),
                                   (circle(cx, cy, r * 0.2), (36, 178, 96, 255))])
    images["icon_end"] = (w, h, [(shape, (238, 72, 60, 255)), (circle(cx, cy, r * 0.42), WHITE),
                                 (rect(cx - r * 0.18, cy - r * 0.18, cx + r * 0.18, cy + r * 0.18), (238, 72, 60, 255))])

    # Drivers nearby: a round badge with a person.
    w = h = 30 * s
    for name, colour in (("icon_radar_male", (74, 144, 226, 255)), ("icon_radar_female", (240, 98, 146, 255))):
        images[name] = (w, h, [(circle(w / 2, h / 2, w / 2 - 1), WHITE), (circle(w / 2, h / 2, w / 2 - 4), colour),
                               (person(w / 2, h / 2 + 2, w * 0.55), WHITE)])

    # Route line textures: the map takes their middle colour.
    w = h = 16 * s
    images["map_line_blue"] = (w, h, [(rect(0, 0, w, h), (46, 124, 246, 255))])
    images["map_line_light_blue"] = (w, h, [(rect(0, 0, w, h), (125, 182, 255, 255))])

    # The callout's pieces.
    w = h = 16 * s
    images["icon_navigation_white"] = (w, h, [(polygon([(2 * s, 7 * s), (14 * s, 2 * s), (9 * s, 14 * s), (8 * s, 8 * s)]),
                                               WHITE)])
    w, h = 14 * s, 8 * s
    images["icon_triangle"] = (w, h, [(polygon([(0, 0), (w, 0), (w / 2, h)]), (221, 221, 221, 255)),
                                      (polygon([(1.5 * s, 0), (w - 1.5 * s, 0), (w / 2, h - 1.5 * s)]), WHITE)])

    # The map page's buttons, plain and pressed.
    w = h = 40 * s
    for name, face in (("e21_icon_gps", WHITE), ("e21_icon_gps_press", (230, 230, 230, 255))):
        images[name] = (w, h, [(rounded(1, 1, w - 1, h - 1, 6 * s), (200, 200, 200, 255)),
                               (rounded(2, 2, w - 2, h - 2, 5.5 * s), face),
                               (ring(w / 2, h / 2, 5 * s, 7 * s), (46, 124, 246, 255)),
                               (circle(w / 2, h / 2, 2.5 * s), (46, 124, 246, 255)),
                               (rect(w / 2 - 0.75 * s, 9 * s, w / 2 + 0.75 * s, 14 * s), (46, 124, 246, 255)),
                               (rect(w / 2 - 0.75 * s, h - 14 * s, w / 2 + 0.75 * s, h - 9 * s), (46, 124, 246, 255)),
                               (rect(9 * s, h / 2 - 0.75 * s, 14 * s, h / 2 + 0.75 * s), (46, 124, 246, 255)),
                               (rect(w - 14 * s, h / 2 - 0.75 * s, w - 9 * s, h / 2 + 0.75 * s), (46, 124, 246, 255))])
    for name, face in (("e21_icon_navigation", WHITE), ("e21_icon_navigation_press", (230, 230, 230, 255))):
        images[name] = (w, h, [(rounded(1, 1, w - 1, h - 1, 6 * s), (200, 200, 200, 255)),
                               (rounded(2, 2, w - 2, h - 2, 5.5 * s), face),
                               (polygon([(11 * s, 20 * s), (29 * s, 11 * s), (21 * s, 29 * s), (19 * s, 21 * s)]),
                                (255, 139, 15, 255))])

    # The certification mark, the city button's arrow.
    w = h = 12 * s
    images["f0_icon_v_orange_small"] = (w, h, [(circle(w / 2, h / 2, w / 2), WHITE), (circle(w / 2, h / 2, w / 2 - s), (255, 139, 15, 255)),
                                               (polygon([(3 * s, 4 * s), (4.5 * s, 4 * s), (6 * s, 7.5 * s), (7.5 * s, 4 * s),
                                                         (9 * s, 4 * s), (6.7 * s, 9 * s), (5.3 * s, 9 * s)]), WHITE)])
    w, h = 10 * s, 6 * s
    images["icon_package_tab_organge"] = (w, h, [(polygon([(0, 0), (w, 0), (w / 2, h)]), (255, 139, 15, 255))])

    for name, (w, h, layers) in images.items():
        png(f"{folder}/{name}@2x.png", w, h, draw(w, h, layers))
    return {name: (w // s, h // s) for name, (w, h, _) in images.items()}


if __name__ == "__main__":
    sizes = main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    for name, (w, h) in sorted(sizes.items()):
        print(f"{name} {w}x{h}")
