#!/usr/bin/env python3
"""Draws the artwork of the matching lists into resources/images, at @2x: the address dots, the
order marks (1+1, return trip, parcel) and time-type clocks with their grey variants, the grey
gender and certification marks, the map's time markers and refresh button, the same-way
buttons, the initiator header's drop-down arrows and price coin, the log-in picture of the
scene lists, the shake screen's phone and city sketch, the address switch and the rule mark.

Same drawing as map_artwork.py (shapes composited with supersampling). Plain Python:
    tools/artwork/matching_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402
from map_artwork import circle, draw, either, polygon, rect, ring, rounded, person  # noqa: E402
from push_artwork import gender_icon  # noqa: E402

WHITE = (255, 255, 255, 255)
ORANGE = (255, 139, 15, 255)
GREY = (204, 204, 204, 255)
GREEN = (97, 194, 90, 255)
BLUE = (98, 170, 240, 255)
PURPLE = (150, 120, 230, 255)


def segment(x0, y0, x1, y1, width):
    """A thick line as a polygon (square ends)."""
    length = math.hypot(x1 - x0, y1 - y0) or 1
    nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
    return polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def lines(points, width):
    return either(*[segment(x0, y0, x1, y1, width) for (x0, y0), (x1, y1) in zip(points, points[1:])])


def tag(colour, glyph):
    """A 28 x 14 point rounded tag with a white glyph."""
    w, h = 56, 28
    return w, h, [(rounded(0, 0, w, h, 6), colour), (glyph, WHITE)]


def one_plus_one():
    one = lambda x: lines([(x - 3, 9), (x, 6), (x, 22)], 2.6)  # noqa: E731
    plus = either(segment(22, 14, 34, 14, 2.6), segment(28, 8, 28, 20, 2.6))
    return either(one(13), plus, one(44))


def round_trip():
    top = lines([(12, 10), (42, 10), (36, 5)], 2.4)
    bottom = lines([(44, 18), (14, 18), (20, 23)], 2.4)
    return either(top, bottom)


def parcel():
    return either(ring(28, 14, 0, 0), lines([(18, 8), (38, 8), (38, 21), (18, 21), (18, 8)], 2.4),
                  segment(18, 13, 38, 13, 2), segment(28, 8, 28, 13, 2))


def clock(colour, minutes):
    s = 28
    face = [(circle(14, 14, 13), colour), (circle(14, 14, 10.5), WHITE), (lines([(14, 7), (14, 14), (19, 17)], 2.4), colour)]
    if minutes:  # a quarter marked
        face.append((polygon([(14, 14), (14, 4), (24, 14)]), colour))
    return s, s, face


def marker(colour):
    """The map's time marker: a 50 x 30 point label with a pointer at the bottom middle."""
    w, h = 100, 60
    body = either(rounded(0, 0, w, h - 12, 10), polygon([(w / 2 - 9, h - 13), (w / 2 + 9, h - 13), (w / 2, h - 1)]))
    return w, h, [(body, colour)]


def main(folder):
    images = {}
    # The start and end dots are the route panel's (trip artwork); the grey one is the lists'.
    images["f5_icon_start_gray"] = (16, 16, [(circle(8, 8, 7.5), GREY), (circle(8, 8, 3), WHITE)])
    for name, glyph, colour in (("icon_list_1+1", one_plus_one(), ORANGE), ("icon_round_trip", round_trip(), BLUE),
                                ("icon_transport", parcel(), PURPLE)):
        images[name] = tag(colour, glyph)
        images[name + "_gray"] = tag(GREY, glyph)
    for name, minutes, colour in (("e12_icon_whenever", False, GREEN), ("e12_icon_minutes", True, ORANGE)):
        images[name] = clock(colour, minutes)
        images[name + "_gray"] = clock(GREY, minutes)
    images["f0_icon_v_gray_small"] = (24, 24, [(rounded(0, 0, 24, 24, 4), GREY), (lines([(6, 8), (12, 18), (18, 8)], 2.6), WHITE)])
    images["bg_time"] = marker(ORANGE)
    images["bg_time_tomorrow"] = marker(BLUE)
    arrow = lines([(30, 12), (34, 22), (24, 22)], 3)
    images["icon_map_renovate"] = (44, 44, [(ring(22, 22, 11, 14.5), ORANGE), (polygon([(22, 0), (44, 0), (44, 22)]), (0, 0, 0, 0)),
                                            (arrow, ORANGE)])
    bubble = either(rounded(2, 3, 26, 21, 5), polygon([(7, 20), (13, 20), (6, 27)]))
    images["icon_initiate_conversation_small"] = (28, 28, [(bubble, ORANGE), (circle(9, 12, 1.8), WHITE),
                                                           (circle(14, 12, 1.8), WHITE), (circle(19, 12, 1.8), WHITE)])
    images["icon_add_friends"] = (28, 28, [(person(11, 15, 18), ORANGE), (segment(18, 21, 27, 21, 2.6), ORANGE),
                                           (segment(22.5, 16.5, 22.5, 25.5, 2.6), ORANGE)])
    yen = either(lines([(10, 8), (16, 15), (22, 8)], 2.4), segment(16, 15, 16, 25, 2.4), segment(11, 17, 21, 17, 2),
                 segment(11, 21, 21, 21, 2))
    images["icon_price_text"] = (32, 32, [(circle(16, 16, 15), ORANGE), (yen, WHITE)])
    images["bg_initiator_notice"] = (20, 12, [(polygon([(0, 0), (20, 0), (10, 11)]), (255, 255, 255, 255))])
    images["icon_not_logged_in"] = (160, 160, [(circle(80, 80, 78), (236, 236, 236, 255)), (person(80, 92, 90), (204, 204, 204, 255))])
    phone = [(rounded(60, 20, 140, 220, 14), ORANGE), (rounded(68, 44, 132, 188, 4), WHITE), (circle(100, 204, 7), WHITE),
             (rounded(88, 30, 112, 35, 2), WHITE), (ring(100, 120, 60, 64), (255, 139, 15, 90)), (ring(100, 120, 78, 82), (255, 139, 15, 50))]
    images["icon_shake_phone"] = (200, 240, phone)
    # The rule mark beside the initiator's comment and price: an "i" in a ring, darker when pressed.
    for name, colour in (("B1_icon_rule", (179, 179, 179, 255)), ("B1_icon_rule_press", (128, 128, 128, 255))):
        images[name] = (32, 32, [(ring(16, 16, 12.5, 15), colour), (circle(16, 9.5, 2), colour), (segment(16, 13.5, 16, 24, 3), colour)])
    switch = either(lines([(14, 34), (14, 8), (8, 14)], 3), lines([(30, 10), (30, 36), (36, 30)], 3))
    images["icon_address_switch"] = (44, 44, [(switch, (153, 153, 153, 255))])
    # The hall's menu: the sort and filter items' triangles, the map item's folded map with a pin.
    for name, colour in (("icon_triangle_up_normal", (153, 153, 153, 255)), ("icon_triangle_up_highlight", ORANGE)):
        images[name] = (20, 12, [(polygon([(1, 11), (19, 11), (10, 1)]), colour)])
    folded = polygon([(4, 12), (16, 8), (28, 12), (40, 8), (40, 36), (28, 40), (16, 36), (4, 40)])
    pin = either(circle(22, 18, 7), polygon([(16, 21), (28, 21), (22, 31)]))
    for name, colour in (("icon_nearby_map", ORANGE), ("icon_nearby_map_press", (204, 110, 10, 255))):
        images[name] = (44, 44, [(folded, colour), (pin, WHITE), (circle(22, 18, 3), colour)])
    for name, (w, h, layers) in images.items():
        png(os.path.join(folder, name + "@2x.png"), w, h, draw(w, h, layers))
    # The grey gender marks, as the push artwork draws the coloured ones.
    for male in (True, False):
        png(os.path.join(folder, ("icon_male_grey" if male else "icon_female_grey") + "@2x.png"), 28, 28,
            gender_icon((179, 179, 179), male))
    # The city sketch behind the shake screen: a skyline, drawn at 1x (it is a soft background).
    w, h = 375, 160
    towers = [rect(x, h - top, x + width, h) for x, width, top in
              ((0, 40, 70), (36, 30, 110), (62, 46, 85), (104, 26, 130), (126, 50, 95), (172, 34, 120), (202, 44, 75),
               (242, 30, 140), (268, 48, 100), (312, 28, 125), (336, 39, 80))]
    windows = [rect(x, y, x + 4, y + 5) for x in range(8, 370, 14) for y in range(60, 150, 16) if (x * 7 + y) % 3 == 0]
    png(os.path.join(folder, "bg_city_sketch.png"), w, h,
        draw(w, h, [(either(*towers), (250, 226, 190, 255)), (either(*windows), (253, 249, 236, 255))]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
