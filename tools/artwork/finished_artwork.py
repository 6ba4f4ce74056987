#!/usr/bin/env python3
"""Draws the finished order pages' artwork into resources/images at @2x: the fee-detail icon and
its waived-fare form, the 1+1 success stamp, the customer-service headset, the lucky-money
envelope, the free-ride button and the review row's stars.

Shapes come from map_artwork (stacks of inside-tests in one colour each, supersampled). Plain
Python (zlib only):
    tools/artwork/finished_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402
from map_artwork import circle, draw, either, polygon, rect, ring, rounded  # noqa: E402

WHITE = (255, 255, 255, 255)
ORANGE = (255, 139, 15, 255)
GREY = (132, 132, 132, 255)
LIGHT_GREY = (204, 204, 204, 255)
GREEN = (36, 178, 96, 255)
RED = (232, 62, 52, 255)
GOLD = (255, 206, 84, 255)


def star(cx, cy, r):
    points = []
    for i in range(10):
        angle = -math.pi / 2 + i * math.pi / 5
        radius = r if i % 2 == 0 else r * 0.45
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return polygon(points)


def bar(x0, y0, x1, y1, width):
    """A straight stroke of the width between two points."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def yuan(cx, cy, s, width):
    """A yen/yuan sign: a V on two bars and a stem."""
    return either(bar(cx - 0.3 * s, cy - 0.4 * s, cx, cy, width), bar(cx + 0.3 * s, cy - 0.4 * s, cx, cy, width),
                  rect(cx - width / 2, cy, cx + width / 2, cy + 0.45 * s),
                  rect(cx - 0.25 * s, cy + 0.02 * s - width / 2, cx + 0.25 * s, cy + 0.02 * s + width / 2),
                  rect(cx - 0.25 * s, cy + 0.2 * s - width / 2, cx + 0.25 * s, cy + 0.2 * s + width / 2))


def check(cx, cy, s, width):
    """A tick."""
    return either(bar(cx - 0.35 * s, cy, cx - 0.08 * s, cy + 0.28 * s, width), bar(cx - 0.1 * s, cy + 0.28 * s, cx + 0.4 * s, cy - 0.3 * s, width))


def main(folder):
    s = 2
    images = {}

    # The fee detail: a receipt with lines; waived: a green coin with the yuan sign.
    w = h = 16 * s
    images["icon_moneydetail_click"] = (w, h, [(rounded(3 * s, 1.5 * s, 13 * s, 14.5 * s, 1.5 * s), GREY),
                                               (rounded(4.2 * s, 2.7 * s, 11.8 * s, 13.3 * s, 0.8 * s), WHITE),
                                               (rect(5.5 * s, 5 * s, 10.5 * s, 6 * s), GREY),
                                               (rect(5.5 * s, 7.5 * s, 10.5 * s, 8.5 * s), GREY),
                                               (rect(5.5 * s, 10 * s, 8.5 * s, 11 * s), GREY)])
    images["icon_small_free"] = (w, h, [(circle(w / 2, h / 2, 7.5 * s), GREEN), (yuan(w / 2, h / 2, 9 * s, 1.2 * s), WHITE)])

    # The 1+1 success stamp: an orange ring with a tick, tilted by its place at the corner.
    w = h = 60 * s
    images["icon_success"] = (w, h, [(ring(w / 2, h / 2, 24 * s, 27 * s), ORANGE), (ring(w / 2, h / 2, 19 * s, 20.5 * s), ORANGE),
                                     (check(w / 2, h / 2, 24 * s, 4 * s), ORANGE)])

    # Customer service: a headset.
    w = h = 18 * s
    band = lambda x, y: ring(w / 2, 9 * s, 6 * s, 7.6 * s)(x, y) and y <= 9.5 * s
    images["icon_customer_service"] = (w, h, [(band, ORANGE), (rounded(1 * s, 8 * s, 4.5 * s, 14 * s, 1.2 * s), ORANGE),
                                              (rounded(13.5 * s, 8 * s, 17 * s, 14 * s, 1.2 * s), ORANGE),
                                              (rounded(7 * s, 15.5 * s, 11 * s, 17 * s, 0.7 * s), ORANGE)])

    # The lucky money: a red envelope with its gold seal, on a round button.
    w = h = 50 * s
    flap = polygon([(13 * s, 12 * s), (37 * s, 12 * s), (25 * s, 24 * s)])
    images["icon_red_packet"] = (w, h, [(circle(w / 2, h / 2, 24.5 * s), WHITE), (circle(w / 2, h / 2, 23 * s), (255, 236, 232, 255)),
                                        (rounded(13 * s, 10 * s, 37 * s, 40 * s, 3 * s), RED), (flap, (200, 40, 34, 255)),
                                        (circle(25 * s, 24 * s, 4.5 * s), GOLD)])

    # The free ride: an orange round button with a white ticket and the yuan sign.
    ticket = lambda x, y: rounded(11 * s, 16 * s, 39 * s, 34 * s, 2.5 * s)(x, y) and not circle(11 * s, 25 * s, 3 * s)(x, y) \
        and not circle(39 * s, 25 * s, 3 * s)(x, y)
    images["icon_free"] = (w, h, [(circle(w / 2, h / 2, 24.5 * s), WHITE), (circle(w / 2, h / 2, 23 * s), ORANGE), (ticket, WHITE),
                                  (yuan(w / 2, 25 * s, 13 * s, 2 * s), ORANGE)])

    # The review row's stars, lit and unlit.
    w = h = 15 * s
    images["b28_icon_star_orange"] = (w, h, [(star(w / 2, h / 2 + 0.5 * s, 7.3 * s), ORANGE)])
    images["b28_icon_star_gray"] = (w, h, [(star(w / 2, h / 2 + 0.5 * s, 7.3 * s), LIGHT_GREY)])

    for name, (w, h, layers) in images.items():
        png(f"{folder}/{name}@2x.png", w, h, draw(w, h, layers))
    return {name: (w // s, h // s) for name, (w, h, _) in images.items()}


if __name__ == "__main__":
    sizes = main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    for name, (w, h) in sorted(sizes.items()):
        print(name, w, h)
