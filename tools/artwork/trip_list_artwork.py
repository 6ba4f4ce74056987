#!/usr/bin/env python3
"""Draws the my-orders rows' artwork into resources/images at @2x: the small review stars
(yellow and grey) and the blank avatar of an order nobody has taken yet.

Plain Python (zlib only):
    tools/artwork/trip_list_artwork.py resources/images
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, star  # noqa: E402
from map_artwork import circle, draw, person, polygon  # noqa: E402

WHITE = (255, 255, 255, 255)
YELLOW = (255, 190, 30, 255)
GREY = (210, 210, 210, 255)
BLANK = (225, 225, 225, 255)


def main(folder):
    s = 2
    images = {}

    # A review star of the rows, 12 points.
    w = h = 12 * s
    shape = polygon(star(w / 2, h / 2 + 0.5 * s, w / 2 - 0.5 * s))
    images["F0_icon_star_small_yellow"] = (w, h, [(shape, YELLOW)])
    images["F0_icon_star_small_gray"] = (w, h, [(shape, GREY)])

    # The avatar of an order still looking for a driver: a grey disc with a white figure.
    w = h = 40 * s
    images["icon_myorder_userblank"] = (w, h, [(circle(w / 2, h / 2, w / 2 - 1), BLANK),
                                               (person(w / 2, h / 2 + 2 * s, 28 * s), WHITE)])

    for name, (w, h, layers) in images.items():
        png(f"{folder}/{name}@2x.png", w, h, draw(w, h, layers))
    return {name: (w // s, h // s) for name, (w, h, _) in images.items()}


if __name__ == "__main__":
    sizes = main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    for name, (w, h) in sorted(sizes.items()):
        print(f"{name} {w}x{h}")
