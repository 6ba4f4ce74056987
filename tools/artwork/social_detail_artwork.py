#!/usr/bin/env python3
"""Draws the artwork of the post detail, the post report and the publish form into
resources/images: the greeting button's speech bubble (white, for the orange button), the
report's thank-you shield, the form's row icons (topic "#", destination pin, own position) and
the post menu's delete and report entries.
Same drawing as list_artwork.py (polygons, supersampled, one colour each).

    tools/artwork/social_detail_artwork.py resources/images
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, render  # noqa: E402
from push_artwork import circle, overlay, stroke  # noqa: E402


def greeting_hand(size):
    """A speech bubble with a smile, in white."""
    s = size / 36
    bubble = [[(4 * s, 6 * s), (32 * s, 6 * s), (32 * s, 26 * s), (14 * s, 26 * s), (8 * s, 32 * s), (9 * s, 26 * s),
               (4 * s, 26 * s)]]
    white = render(size, size, bubble, (255, 255, 255))
    face = render(size, size, [circle(12 * s, 14 * s, 1.8 * s), circle(24 * s, 14 * s, 1.8 * s)]
                  + stroke([(11 * s, 19 * s), (18 * s, 22 * s), (25 * s, 19 * s)], 1.8 * s), (255, 139, 15))
    return overlay(white, face)


def thanks_shield(size):
    """An orange shield carrying a white tick."""
    s = size / 160
    shield = [[(80 * s, 10 * s), (140 * s, 30 * s), (136 * s, 90 * s), (80 * s, 150 * s), (24 * s, 90 * s), (20 * s, 30 * s)]]
    body = render(size, size, shield, (255, 139, 15))
    tick = render(size, size, stroke([(52 * s, 78 * s), (72 * s, 98 * s), (110 * s, 56 * s)], 12 * s), (255, 255, 255))
    return overlay(body, tick)


def topic_mark(size):
    s = size / 40
    lines = (stroke([(15 * s, 6 * s), (12 * s, 34 * s)], 3 * s) + stroke([(27 * s, 6 * s), (24 * s, 34 * s)], 3 * s)
             + stroke([(6 * s, 15 * s), (34 * s, 15 * s)], 3 * s) + stroke([(5 * s, 25 * s), (33 * s, 25 * s)], 3 * s))
    return render(size, size, lines, (255, 139, 15))


def destination_pin(size):
    s = size / 40
    pin = render(size, size, [circle(20 * s, 15 * s, 10 * s), [(11 * s, 19 * s), (20 * s, 36 * s), (29 * s, 19 * s)]],
                 (255, 139, 15))
    return overlay(pin, render(size, size, [circle(20 * s, 15 * s, 4 * s)], (255, 255, 255)))


def own_position(size):
    s = size / 40
    ring = render(size, size, [circle(20 * s, 20 * s, 14 * s)], (74, 144, 226))
    ring = overlay(ring, render(size, size, [circle(20 * s, 20 * s, 11 * s)], (255, 255, 255)))
    return overlay(ring, render(size, size, [circle(20 * s, 20 * s, 6 * s)], (74, 144, 226)))


def bin_icon(size):
    """The post menu's delete entry: a grey waste bin."""
    s = size / 40
    grey = (102, 102, 102)
    lid = stroke([(9 * s, 11 * s), (31 * s, 11 * s)], 2.4 * s) + stroke([(16 * s, 7 * s), (24 * s, 7 * s)], 2.4 * s)
    body = stroke([(12 * s, 14 * s), (13.5 * s, 33 * s), (26.5 * s, 33 * s), (28 * s, 14 * s)], 2.4 * s)
    ribs = stroke([(17.5 * s, 17 * s), (18 * s, 29 * s)], 2 * s) + stroke([(22.5 * s, 17 * s), (22 * s, 29 * s)], 2 * s)
    return render(size, size, lid + body + ribs, grey)


def complain_icon(size):
    """The post menu's report entry: a grey flag on its pole."""
    s = size / 40
    grey = (102, 102, 102)
    pole = stroke([(11 * s, 6 * s), (11 * s, 35 * s)], 2.4 * s)
    flag = [[(12 * s, 7 * s), (31 * s, 10 * s), (26 * s, 15.5 * s), (31 * s, 21 * s), (12 * s, 22 * s)]]
    return render(size, size, pole + flag, grey)


def main(folder):
    png(f"{folder}/icon_companion_say_hello@2x.png", 36, 36, greeting_hand(36))
    png(f"{folder}/icon_anonymous_report@2x.png", 160, 160, thanks_shield(160))
    png(f"{folder}/icon_companion_theme@2x.png", 40, 40, topic_mark(40))
    png(f"{folder}/icon_companion_want_to_go@2x.png", 40, 40, destination_pin(40))
    png(f"{folder}/icon_companion_my_position@2x.png", 40, 40, own_position(40))
    png(f"{folder}/icon_del@2x.png", 40, 40, bin_icon(40))
    png(f"{folder}/icon_dropdown_complain@2x.png", 40, 40, complain_icon(40))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
