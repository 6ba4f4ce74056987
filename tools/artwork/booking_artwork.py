#!/usr/bin/env python3
"""Draws the artwork of the booking forms into resources/images: the 1+1 switch, the field icons
(persons, time, goods), the time-type tags and checks, the function bar's fee and message icons,
the notify-friends icon, the price panel's info and insurance marks, the address pair's swap and
edit buttons, the consignee form's gender checks, the tabs of the one-way / round-trip row, the scene list's
search mark and its tile placeholder. Same drawing as map_artwork.py (shapes
composited, supersampled).

    tools/artwork/booking_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402
from map_artwork import circle, draw, either, person, polygon, rect, ring, rounded  # noqa: E402

ORANGE = (255, 139, 15, 255)
ORANGE_PRESS = (224, 118, 8, 255)
GREY = (153, 153, 153, 255)
GREY_PRESS = (120, 120, 120, 255)
LIGHT = (204, 204, 204, 255)
WHITE = (255, 255, 255, 255)


def bar(x0, y0, x1, y1, w):
    """A thick line as a polygon."""
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = -(y1 - y0) / length * w / 2, (x1 - x0) / length * w / 2
    return polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def one(x, top, bottom, w):
    """The digit 1: a stem with a flag."""
    return either(rect(x - w / 2, top, x + w / 2, bottom), bar(x - w * 1.8, top + w * 1.6, x, top + w * 0.2, w * 0.9))


def plus(cx, cy, r, w):
    return either(rect(cx - r, cy - w / 2, cx + r, cy + w / 2), rect(cx - w / 2, cy - r, cx + w / 2, cy + r))


def one_plus_one(s, fill, filled):
    w, h = 56 * s, 24 * s
    pill = rounded(1, 1, w - 1, h - 1, h / 2 - 1)
    inner = rounded(1 + 1.2 * s, 1 + 1.2 * s, w - 1 - 1.2 * s, h - 1 - 1.2 * s, h / 2 - 1 - 1.2 * s)
    mark = WHITE if filled else fill
    glyphs = either(one(w * 0.33, h * 0.25, h * 0.75, 2.2 * s), plus(w * 0.5, h * 0.5, 4 * s, 2 * s),
                    one(w * 0.7, h * 0.25, h * 0.75, 2.2 * s))
    if filled:
        layers = [(pill, fill), (glyphs, mark)]
    else:
        layers = [(pill, fill), (inner, WHITE), (glyphs, mark)]
    return w, h, layers


def clock(cx, cy, r, w):
    return either(ring(cx, cy, r - w, r), rect(cx - w / 2, cy - r * 0.6, cx + w / 2, cy), rect(cx, cy - w / 2, cx + r * 0.5, cy + w / 2))


def check(cx, cy, s):
    return either(bar(cx - 4 * s, cy, cx - 1 * s, cy + 3 * s, 2 * s), bar(cx - 1.6 * s, cy + 3 * s, cx + 4.5 * s, cy - 3.5 * s, 2 * s))


def choice(s, colour, chosen):
    n = 18 * s
    c = n / 2
    if chosen:
        return n, n, [(circle(c, c, c - 0.5), colour), (check(c, c, s), WHITE)]
    return n, n, [(ring(c, c, c - 1.4 * s, c - 0.5), colour)]


def tag(s, glyph):
    w, h = 56 * s, 18 * s
    frame = rounded(0.5, 0.5, w - 0.5, h - 0.5, 4 * s)
    inner = rounded(0.5 + s, 0.5 + s, w - 0.5 - s, h - 0.5 - s, 3 * s)
    return w, h, [(frame, ORANGE), (inner, WHITE), (glyph(w, h), ORANGE)]


def coin(s, colour):
    n = 24 * s
    c = n / 2
    yen = either(bar(c - 4 * s, c - 6 * s, c, c - 1 * s, 1.8 * s), bar(c + 4 * s, c - 6 * s, c, c - 1 * s, 1.8 * s),
                 rect(c - 0.9 * s, c - 1 * s, c + 0.9 * s, c + 6 * s), rect(c - 4 * s, c, c + 4 * s, c + 1.6 * s),
                 rect(c - 4 * s, c + 2.8 * s, c + 4 * s, c + 4.4 * s))
    return n, n, [(ring(c, c, c - 2 * s, c - 0.5), colour), (yen, colour)]


def talk(s, colour):
    n = 24 * s
    bubble = either(rounded(1.5 * s, 3 * s, 22.5 * s, 17 * s, 4 * s), polygon([(6 * s, 16 * s), (6 * s, 22 * s), (12 * s, 16 * s)]))
    inside = rounded(3.3 * s, 4.8 * s, 20.7 * s, 15.2 * s, 2.6 * s)
    dots = either(circle(8 * s, 10 * s, 1.3 * s), circle(12 * s, 10 * s, 1.3 * s), circle(16 * s, 10 * s, 1.3 * s))
    return n, n, [(bubble, colour), (inside, WHITE), (dots, colour)]


def main(folder):
    s = 2
    images = {}
    images["icon_1+1_orange"] = one_plus_one(s, ORANGE, True)
    images["icon_1+1_orange_press"] = one_plus_one(s, ORANGE_PRESS, True)
    images["icon_1+1_gray"] = one_plus_one(s, GREY, False)
    images["icon_1+1_gray_press"] = one_plus_one(s, GREY_PRESS, False)
    n = 20 * s
    images["icon_booking_person"] = (n, n, [(person(n / 2, n / 2, n * 0.9), GREY)])
    images["icon_booking_time"] = (n, n, [(clock(n / 2, n / 2, n / 2 - 1, 2.2 * s), GREY)])
    box = either(rect(2 * s, 6 * s, 18 * s, 18 * s), polygon([(2 * s, 6 * s), (6 * s, 2 * s), (14 * s, 2 * s), (18 * s, 6 * s)]))
    images["icon_booking_goods"] = (n, n, [(box, GREY), (rect(3.6 * s, 7.6 * s, 16.4 * s, 16.4 * s), WHITE),
                                         (rect(9 * s, 6 * s, 11 * s, 11 * s), GREY)])
    images["icon_timeselection_anytime"] = tag(s, lambda w, h: either(ring(w * 0.4, h / 2, 3 * s, 4.6 * s), ring(w * 0.6, h / 2, 3 * s, 4.6 * s)))
    images["icon_timeselection_15minute"] = tag(s, lambda w, h: either(clock(w * 0.5, h / 2, 6 * s, 1.4 * s),
                                                                       plus(w * 0.25, h / 2, 3 * s, 1.2 * s),
                                                                       rect(w * 0.72, h / 2 - 0.6 * s, w * 0.82, h / 2 + 0.6 * s)))
    for name, colour in (("icon_sub_anytimes", GREY), ("icon_sub_15minute", GREY)):
        images[name] = choice(s, colour, False)
        images[name + "_select"] = choice(s, ORANGE, True)
    images["b28_nochoice"] = choice(s, LIGHT, False)
    images["b28_choice"] = choice(s, ORANGE, True)
    images["b2_icon_cost"] = coin(s, GREY)
    images["b2_icon_cost_successful"] = coin(s, ORANGE)
    images["b2_icon_talk"] = talk(s, GREY)
    images["b2_icon_talk_successful"] = talk(s, ORANGE)
    f = 25 * s
    images["icon_notify_friends_grey"] = (f, f, [(person(f * 0.62, f * 0.52, f * 0.62), LIGHT), (person(f * 0.4, f * 0.55, f * 0.7), GREY)])
    i = 18 * s
    images["icon_price_info"] = (i, i, [(ring(i / 2, i / 2, i / 2 - 1.6 * s, i / 2 - 0.5), ORANGE),
                                        (circle(i / 2, i * 0.3, 1.2 * s), ORANGE), (rect(i / 2 - s, i * 0.42, i / 2 + s, i * 0.75), ORANGE)])
    shield = polygon([(i / 2, 1), (i - 2, 3 * s), (i - 2.5 * s, i * 0.62), (i / 2, i - 1), (2.5 * s, i * 0.62), (2, 3 * s)])
    images["icon_insurance_info"] = (i, i, [(shield, GREY), (check(i / 2, i / 2, s * 0.8), WHITE)])
    a = 24 * s
    up = either(polygon([(7 * s, 3 * s), (2 * s, 9 * s), (12 * s, 9 * s)]), rect(6 * s, 8 * s, 8 * s, 20 * s))
    down = either(polygon([(17 * s, 21 * s), (12 * s, 15 * s), (22 * s, 15 * s)]), rect(16 * s, 4 * s, 18 * s, 16 * s))
    images["icon_address_swap"] = (a, a, [(either(up, down), GREY)])
    pencil = either(bar(6 * s, 18 * s, 18 * s, 6 * s, 4 * s), polygon([(3 * s, 21 * s), (4 * s, 16 * s), (8 * s, 20 * s)]))
    images["icon_address_edit"] = (a, a, [(pencil, GREY), (rect(3 * s, 21.5 * s, 21 * s, 22.8 * s), GREY)])
    m = 14 * s
    handle = bar(9.5 * s, 9.5 * s, 13 * s, 13 * s, 1.8 * s)
    images["icon_search"] = (m, m, [(either(ring(6 * s, 6 * s, 4.2 * s, 5.6 * s), handle), GREY)])
    tw, th = 112 * s, 80 * s
    hills = either(polygon([(0, th), (tw * 0.35, th * 0.38), (tw * 0.62, th)]),
                   polygon([(tw * 0.4, th), (tw * 0.7, th * 0.5), (tw, th * 0.85), (tw, th)]))
    images["bg_attractions_default"] = (tw, th, [(rect(0, 0, tw, th), (240, 240, 240, 255)), (hills, LIGHT),
                                                 (circle(tw * 0.78, th * 0.28, 7 * s), LIGHT)])
    for name, (w, h, layers) in images.items():
        png(f"{folder}/{name}@2x.png", int(w), int(h), draw(int(w), int(h), layers))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
