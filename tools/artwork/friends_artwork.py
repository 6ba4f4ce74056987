#!/usr/bin/env python3
"""Draws the artwork of the friend screens into resources/images: the friend row's button marks
(accept, added, add, awaiting), the phone-contacts entry and the empty lists' pictures.
Same drawing as list_artwork.py (polygons, supersampled, one colour each).

    tools/artwork/friends_artwork.py resources/images
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, render  # noqa: E402
from push_artwork import circle, overlay, stroke  # noqa: E402

ORANGE = (255, 139, 15)
GREY = (179, 179, 179)
LIGHT = (216, 216, 216)


def tick(size, colour):
    s = size / 28
    return render(size, size, stroke([(5 * s, 14 * s), (11 * s, 20 * s), (23 * s, 8 * s)], 3 * s), colour)


def plus(size):
    s = size / 28
    return render(size, size, stroke([(14 * s, 4 * s), (14 * s, 24 * s)], 3 * s) + stroke([(4 * s, 14 * s), (24 * s, 14 * s)], 3 * s),
                  ORANGE)


def clock(size):
    s = size / 28
    ring = render(size, size, [circle(14 * s, 14 * s, 11 * s)], GREY)
    ring = overlay(ring, render(size, size, [circle(14 * s, 14 * s, 8.5 * s)], (255, 255, 255)))
    hands = render(size, size, stroke([(14 * s, 8 * s), (14 * s, 14 * s), (19 * s, 17 * s)], 2.4 * s), GREY)
    return overlay(ring, hands)


def telephone(size):
    """A white handset on a blue disc."""
    s = size / 72
    disc = render(size, size, [circle(36 * s, 36 * s, 34 * s)], (74, 144, 226))
    handset = (stroke([(26 * s, 20 * s), (22 * s, 30 * s), (28 * s, 42 * s), (40 * s, 50 * s), (52 * s, 48 * s)], 7 * s)
               + [circle(27 * s, 20 * s, 5 * s), circle(52 * s, 47 * s, 5 * s)])
    return overlay(disc, render(size, size, handset, (255, 255, 255)))


def person(s, cx, top, colour, size):
    head = circle(cx, top + 22 * s, 18 * s)
    body = [(cx - 36 * s, top + 86 * s), (cx - 30 * s, top + 56 * s), (cx - 14 * s, top + 44 * s), (cx + 14 * s, top + 44 * s),
            (cx + 30 * s, top + 56 * s), (cx + 36 * s, top + 86 * s)]
    return render(size, size, [head, body], colour)


def nobody(size):
    """An empty place: one grey figure in a light ring."""
    s = size / 200
    ring = render(size, size, [circle(100 * s, 100 * s, 90 * s)], LIGHT)
    ring = overlay(ring, render(size, size, [circle(100 * s, 100 * s, 84 * s)], (255, 255, 255)))
    return overlay(ring, person(s, 100 * s, 50 * s, GREY, size))


def no_friends(size):
    """Two grey figures side by side in a light ring."""
    s = size / 200
    ring = render(size, size, [circle(100 * s, 100 * s, 90 * s)], LIGHT)
    ring = overlay(ring, render(size, size, [circle(100 * s, 100 * s, 84 * s)], (255, 255, 255)))
    back = person(s * 0.8, 122 * s, 58 * s, LIGHT, size)
    return overlay(overlay(ring, back), person(s * 0.9, 84 * s, 54 * s, GREY, size))


def main(folder):
    png(f"{folder}/icon_accept@2x.png", 28, 28, tick(28, ORANGE))
    png(f"{folder}/icon_not_accept@2x.png", 28, 28, tick(28, GREY))
    png(f"{folder}/icon_add_friend_small@2x.png", 28, 28, plus(28))
    png(f"{folder}/icon_vertify_friend@2x.png", 28, 28, clock(28))
    png(f"{folder}/icon_friend_telephone@2x.png", 72, 72, telephone(72))
    png(f"{folder}/icon_no_people_blank@2x.png", 200, 200, nobody(200))
    png(f"{folder}/icon_friends_blank@2x.png", 200, 200, no_friends(200))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
