#!/usr/bin/env python3
"""Draws the riding headers' artwork into resources/images at @2x: the round message button in
its three states, the pressed call button, the route strip under a rider's card and the
swipe-left guide mark.

Shapes come from map_artwork (stacks of inside-tests in one colour each, supersampled). Plain
Python (zlib only):
    tools/artwork/riding_artwork.py resources/images
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402
from map_artwork import circle, draw, either, polygon, ring, rounded  # noqa: E402
from trip_artwork import segment  # noqa: E402

WHITE = (255, 255, 255, 255)
ORANGE = (255, 139, 15, 255)
DARK_ORANGE = (219, 112, 0, 255)
GREY = (179, 179, 179, 255)
GREEN = (36, 178, 96, 255)
DARK_GREEN = (24, 140, 74, 255)
LINE = (220, 220, 220, 255)
TEXT_GREY = (153, 153, 153, 255)


def bubble(s):
    """A speech bubble with two text lines, in a 44-point round button."""
    body = either(rounded(11 * s, 13 * s, 33 * s, 29 * s, 4 * s), polygon([(15 * s, 28 * s), (21 * s, 28 * s), (14 * s, 34 * s)]))
    return body


def main(folder):
    s = 2
    images = {}

    # The message button: an orange disc with a white bubble; deeper when pressed, grey when off.
    w = h = 44 * s
    for name, colour in (("icon_message_orange", ORANGE), ("icon_message_orange_press", DARK_ORANGE),
                         ("icon_message_gray", GREY)):
        images[name] = (w, h, [(circle(w / 2, h / 2, w / 2 - 1), colour), (bubble(s), WHITE),
                               (segment(15 * s, 19 * s, 29 * s, 19 * s, 1.6 * s), colour),
                               (segment(15 * s, 23.5 * s, 25 * s, 23.5 * s, 1.6 * s), colour)])

    # The call button, pressed (the normal and grey ones come with the invite card).
    images["b22_icon_phone_press"] = (w, h, [(circle(w / 2, h / 2, w / 2 - 2), DARK_GREEN),
                                             (rounded(15 * s, 6 * s, 29 * s, 38 * s, 4 * s), WHITE),
                                             (rounded(17 * s, 10 * s, 27 * s, 31 * s, 1 * s), DARK_GREEN)])

    # The route strip: a framed bar with a start dot, a dotted way, an end dot and a chevron.
    w, h = 240 * s, 30 * s
    dots = either(*[circle(x * s, h / 2, 1.3 * s) for x in range(34, 196, 8)])
    images["bg_route_detail"] = (w, h, [(rounded(0, 0, w, h, 4 * s), LINE), (rounded(1, 1, w - 1, h - 1, 4 * s - 1), WHITE),
                                        (circle(20 * s, h / 2, 6 * s), GREEN), (circle(20 * s, h / 2, 2.4 * s), WHITE),
                                        (dots, TEXT_GREY),
                                        (circle(208 * s, h / 2, 6 * s), ORANGE), (circle(208 * s, h / 2, 2.4 * s), WHITE),
                                        (either(segment(224 * s, 10 * s, 229 * s, h / 2, 1.6 * s),
                                                segment(229 * s, h / 2, 224 * s, 20 * s, 1.6 * s)), TEXT_GREY)])

    # The swipe guide's mark: a white ring with two chevrons pointing left.
    w = h = 24 * s
    chevrons = either(segment(11 * s, 7 * s, 6 * s, 12 * s, 1.8 * s), segment(6 * s, 12 * s, 11 * s, 17 * s, 1.8 * s),
                      segment(17 * s, 7 * s, 12 * s, 12 * s, 1.8 * s), segment(12 * s, 12 * s, 17 * s, 17 * s, 1.8 * s))
    images["icon_left_slip"] = (w, h, [(ring(w / 2, h / 2, 10.4 * s, 11.6 * s), WHITE), (chevrons, WHITE)])

    for name, (w, h, layers) in images.items():
        png(f"{folder}/{name}@2x.png", w, h, draw(w, h, layers))
    return {name: (w // s, h // s) for name, (w, h, _) in images.items()}


if __name__ == "__main__":
    sizes = main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    for name, (w, h) in sorted(sizes.items()):
        print(f"{name} {w}x{h}")
