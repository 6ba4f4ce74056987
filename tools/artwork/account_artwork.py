#!/usr/bin/env python3
"""Draws the artwork of the account screens and the tab bar into resources/images: the
show-password eye (grey, and orange while the password shows), the home and discovery tab icons
(grey, and orange when chosen) and the picture over the log-in prompt. Same drawing as
list_artwork.py (polygons, supersampled, one colour each).

    tools/artwork/account_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, render  # noqa: E402
from push_artwork import circle, overlay, stroke  # noqa: E402

GREY = (153, 153, 153)
ORANGE = (255, 139, 15)


def arc(cx, cy, r, start, end, steps=24):
    """Points along a circle from angle `start` to `end` (degrees, y down)."""
    return [(cx + r * math.cos(math.radians(start + (end - start) * k / steps)),
             cy + r * math.sin(math.radians(start + (end - start) * k / steps))) for k in range(steps + 1)]


def eye(colour):
    width, height = 40, 26
    # Two arcs meeting at the corners make the lid; a round pupil in the middle.
    upper = arc(20, 31, 25, 214, 326)
    lower = arc(20, -5, 25, 34, 146)
    return render(width, height, stroke(upper, 2.4) + stroke(lower, 2.4) + [circle(20, 13, 5.5)], colour)


def home(colour):
    size = 50
    roof = stroke([(7, 25), (25, 8), (43, 25)], 3.2)
    body = stroke([(12, 22), (12, 42), (38, 42), (38, 22)], 3.2)
    door = stroke([(21, 42), (21, 31), (29, 31), (29, 42)], 3)
    return render(size, size, roof + body + door, colour)


def discovery(colour):
    size = 50
    ring = stroke(arc(25, 25, 18, 0, 360, 48), 3.2)
    needle = [[(31, 19), (27.5, 27.5), (19, 31), (22.5, 22.5)]]
    return render(size, size, ring + needle, colour)


def login_tip():
    size = 120
    disc = render(size, size, [circle(60, 60, 59.5)], (236, 236, 236))
    bubble = [[(28, 36), (92, 36), (92, 78), (54, 78), (40, 90), (42, 78), (28, 78)]]
    dots = [circle(44 + 16 * k, 57, 5) for k in range(3)]
    return overlay(overlay(disc, render(size, size, bubble, (204, 204, 204))), render(size, size, dots, (255, 255, 255)))


def main(folder):
    png(f"{folder}/icon_open_eye@2x.png", 40, 26, eye(GREY))
    png(f"{folder}/icon_open_eye_orange@2x.png", 40, 26, eye(ORANGE))
    png(f"{folder}/b1_bottom_home@2x.png", 50, 50, home(GREY))
    png(f"{folder}/b1_bottom_home_orange@2x.png", 50, 50, home(ORANGE))
    png(f"{folder}/b1_bottom_discovery@2x.png", 50, 50, discovery(GREY))
    png(f"{folder}/b1_bottom_discovery_orange@2x.png", 50, 50, discovery(ORANGE))
    png(f"{folder}/login_tip@2x.png", 120, 120, login_tip())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
