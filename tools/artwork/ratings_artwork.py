#!/usr/bin/env python3
"""Draws the artwork of the ratings screens into resources/images: the empty blacklist's mark
(a person inside a struck-through ring), the empty review lists' marks (a speech bubble) the share card's backdrops, the appeal state's clock (orange and grey), the review action bar's icons (share, rate, answer
and the answer's grey form, 16 points square), the appeal rules' agree box and the complaint
screen's online-service headset.

Plain Python (zlib only), so the images can be drawn again anywhere:
    tools/artwork/ratings_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, render  # noqa: E402
from push_artwork import circle, stroke  # noqa: E402


def ring(cx, cy, outer, inner, steps=72):
    """One even-odd polygon: the outer circle, then back round the inner one."""
    out = circle(cx, cy, outer, steps)
    inn = list(reversed(circle(cx, cy, inner, steps)))
    return out + [out[0], inn[-1]] + inn + [inn[-1], out[0]]


def half_ellipse(cx, cy, rx, ry, steps=36):
    """The upper half of an ellipse, closed along its base: shoulders."""
    return [(cx + rx * math.cos(math.pi + math.pi * k / steps), cy + ry * math.sin(math.pi + math.pi * k / steps))
            for k in range(steps + 1)]


def blocked_person(scale):
    s = scale
    shapes = [ring(60 * s, 60 * s, 46 * s, 42 * s), circle(60 * s, 47 * s, 12 * s), half_ellipse(60 * s, 88 * s, 23 * s, 22 * s)]
    shapes += stroke([(29.5 * s, 29.5 * s), (90.5 * s, 90.5 * s)], 4 * s)
    return shapes


def share_icon(s):
    """An arrow leaving a tray."""
    tray = stroke([(3 * s, 8 * s), (3 * s, 13.5 * s), (13 * s, 13.5 * s), (13 * s, 8 * s)], 1.4 * s)
    arrow = stroke([(8 * s, 10 * s), (8 * s, 2.5 * s)], 1.4 * s) + stroke([(4.8 * s, 5.5 * s), (8 * s, 2.3 * s), (11.2 * s, 5.5 * s)], 1.4 * s)
    return tray + arrow


def rate_icon(s):
    """A five-pointed star outline."""
    points = []
    for k in range(11):
        r = (6.5 if k % 2 == 0 else 2.8) * s
        a = -math.pi / 2 + k * math.pi / 5
        points.append((8 * s + r * math.cos(a), 8.5 * s + r * math.sin(a)))
    return stroke(points, 1.3 * s)


def answer_icon(s):
    """A speech bubble with its tail."""
    box = stroke([(2 * s, 3 * s), (14 * s, 3 * s), (14 * s, 11 * s), (7 * s, 11 * s), (4 * s, 14 * s), (4.5 * s, 11 * s),
                  (2 * s, 11 * s), (2 * s, 3 * s)], 1.3 * s)
    return box + [circle(5.5 * s, 7 * s, 0.9 * s), circle(8 * s, 7 * s, 0.9 * s), circle(10.5 * s, 7 * s, 0.9 * s)]


def empty_comments(s):
    """A large speech bubble with three lines of text: no reviews yet."""
    bubble = stroke([(22 * s, 28 * s), (98 * s, 28 * s), (98 * s, 80 * s), (56 * s, 80 * s), (38 * s, 96 * s), (40 * s, 80 * s),
                     (22 * s, 80 * s), (22 * s, 28 * s)], 3 * s)
    lines = stroke([(36 * s, 44 * s), (84 * s, 44 * s)], 3 * s) + stroke([(36 * s, 56 * s), (84 * s, 56 * s)], 3 * s) + \
        stroke([(36 * s, 68 * s), (64 * s, 68 * s)], 3 * s)
    return bubble + lines


def waiting(s):
    """A clock in a ring: an appeal waiting for its answer."""
    shapes = [ring(30 * s, 30 * s, 26 * s, 22.5 * s)]
    shapes += stroke([(30 * s, 14 * s), (30 * s, 31 * s), (41 * s, 38 * s)], 3.5 * s)
    return shapes


def checkbox(s, ticked):
    """A 15-point box with rounded corners; ticked, a check mark inside it."""
    box = stroke([(1.5 * s, 1.5 * s), (13.5 * s, 1.5 * s), (13.5 * s, 13.5 * s), (1.5 * s, 13.5 * s), (1.5 * s, 1.5 * s)], 1.2 * s)
    if ticked:
        box += stroke([(4 * s, 7.5 * s), (6.6 * s, 10.2 * s), (11.2 * s, 4.8 * s)], 1.6 * s)
    return box


def online_service(s):
    """A headset: the band over the head, two ear pads and the microphone's arm."""
    band = stroke([(3 * s + 6 * s * (1 - math.cos(math.pi * k / 12)), 9 * s - 6 * s * math.sin(math.pi * k / 12)) for k in range(13)],
                  1.3 * s)
    pads = [[(2 * s, 8 * s), (4.5 * s, 8 * s), (4.5 * s, 13 * s), (2 * s, 13 * s)],
            [(13.5 * s, 8 * s), (16 * s, 8 * s), (16 * s, 13 * s), (13.5 * s, 13 * s)]]
    arm = stroke([(14.5 * s, 13 * s), (14.5 * s, 15 * s), (10 * s, 16.2 * s)], 1.1 * s)
    return band + pads + arm + [circle(9.5 * s, 16.2 * s, 1.1 * s)]


def share_backdrop(width, height, scale):
    """The share card's backdrop: an orange band of 140 points over white; it stretches between
    its 140-point top and its 330-point bottom, and across."""
    rows = []
    for y in range(height):
        colour = (255, 139, 15, 255) if y < 140 * scale else (255, 255, 255, 255)
        rows.append(list(colour) * width)
    return rows


def main(folder):
    scale = 2
    png(f"{folder}/icon_blacklist_blank_list@2x.png", 240, 240, render(240, 240, blocked_person(scale), (204, 204, 204)))
    png(f"{folder}/icon_page_comment@2x.png", 240, 240, render(240, 240, empty_comments(scale), (204, 204, 204)))
    png(f"{folder}/icon_comment_blank@2x.png", 240, 240, render(240, 240, empty_comments(scale), (204, 204, 204)))
    png(f"{folder}/icon_appeal_waiting_orange@2x.png", 120, 120, render(120, 120, waiting(scale), (255, 139, 15)))
    png(f"{folder}/icon_appeal_waiting_grey@2x.png", 120, 120, render(120, 120, waiting(scale), (179, 179, 179)))
    png(f"{folder}/bg_share@2x.png", 8, 960, share_backdrop(8, 960, scale))
    png(f"{folder}/bg_share_to@2x.png", 44, 24,
        render(44, 24, [[(4, 0), (40, 0), (44, 4), (44, 20), (40, 24), (4, 24), (0, 20), (0, 4)]], (245, 245, 245)))
    grey = (132, 132, 132)
    light = (220, 220, 220)
    png(f"{folder}/icon_comment_share@2x.png", 32, 32, render(32, 32, share_icon(scale), grey))
    png(f"{folder}/icon_comment_evaluate@2x.png", 32, 32, render(32, 32, rate_icon(scale), grey))
    png(f"{folder}/icon_comment@2x.png", 32, 32, render(32, 32, answer_icon(scale), grey))
    png(f"{folder}/icon_comment_gray@2x.png", 32, 32, render(32, 32, answer_icon(scale), light))
    png(f"{folder}/b15_checkbox@2x.png", 30, 30, render(30, 30, checkbox(scale, False), (179, 179, 179)))
    png(f"{folder}/b15_checkbox_check@2x.png", 30, 30, render(30, 30, checkbox(scale, True), (255, 139, 15)))
    png(f"{folder}/icon_online_service@2x.png", 36, 36, render(36, 36, online_service(scale), (255, 139, 15)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
