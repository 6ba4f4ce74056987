#!/usr/bin/env python3
"""Draws the me tab's menu icons into resources/images at @2x: posts, reviews, the car, the
wallet, coupons, the points mall, the invitation and the settings, each a 20-point orange or
blue-grey line sign on a round tint.

Shapes come from map_artwork (stacks of inside-tests in one colour each, supersampled). Plain
Python (zlib only):
    tools/artwork/me_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402
from map_artwork import circle, draw, either, polygon, rect, ring, rounded  # noqa: E402

WHITE = (255, 255, 255, 255)
ORANGE = (255, 139, 15, 255)
BLUE = (74, 144, 226, 255)
GREEN = (36, 178, 96, 255)
RED = (232, 62, 52, 255)
PURPLE = (142, 108, 226, 255)
TEAL = (30, 180, 190, 255)
GOLD = (245, 176, 35, 255)
GREY = (120, 130, 145, 255)


def gear(cx, cy, r, teeth, width):
    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        angle = math.atan2(dy, dx)
        tooth = math.cos(angle * teeth) > 0.3
        return (d <= r + (width if tooth else 0)) and d >= r * 0.45
    return inside


def main(folder):
    s = 2
    w = h = 20 * s
    c = w / 2
    disc = lambda colour: (circle(c, c, 10 * s), colour)
    images = {}
    # Posts: a speech bubble.
    bubble = either(rounded(4.5 * s, 5 * s, 15.5 * s, 12.5 * s, 2 * s), polygon([(7 * s, 12 * s), (10 * s, 12 * s), (6.5 * s, 15.5 * s)]))
    images["icon_my_dynamic"] = [disc(ORANGE), (bubble, WHITE)]
    # Reviews: a star.
    points = []
    for i in range(10):
        angle = -math.pi / 2 + i * math.pi / 5
        radius = 6 * s if i % 2 == 0 else 2.7 * s
        points.append((c + radius * math.cos(angle), c + 0.5 * s + radius * math.sin(angle)))
    images["icon_me_comment"] = [disc(GOLD), (polygon(points), WHITE)]
    # The car: a body with two wheels.
    body = either(rounded(4 * s, 9 * s, 16 * s, 13.5 * s, 1.5 * s), polygon([(6 * s, 9.5 * s), (7.5 * s, 6 * s), (12.5 * s, 6 * s), (14 * s, 9.5 * s)]))
    images["icon_my_car"] = [disc(BLUE), (body, WHITE), (circle(7 * s, 13.8 * s, 1.6 * s), BLUE), (circle(13 * s, 13.8 * s, 1.6 * s), BLUE),
                             (circle(7 * s, 13.8 * s, 1 * s), WHITE), (circle(13 * s, 13.8 * s, 1 * s), WHITE)]
    # The wallet: a purse with its clasp.
    images["icon_me_pocket"] = [disc(ORANGE), (rounded(4.5 * s, 6 * s, 15.5 * s, 14.5 * s, 1.5 * s), WHITE),
                                (rounded(11.5 * s, 9 * s, 15.5 * s, 11.5 * s, 0.8 * s), ORANGE), (circle(13 * s, 10.25 * s, 0.6 * s), WHITE)]
    # Coupons: a ticket with notches.
    ticket = lambda x, y: rounded(4 * s, 6.5 * s, 16 * s, 13.5 * s, 1.2 * s)(x, y) and not circle(4 * s, c, 1.6 * s)(x, y) \
        and not circle(16 * s, c, 1.6 * s)(x, y)
    images["icon_me_coupon"] = [disc(RED), (ticket, WHITE), (rect(9.6 * s, 7.5 * s, 10.4 * s, 12.5 * s), RED)]
    # The points mall: a gift box.
    images["icon_me_store"] = [disc(PURPLE), (rect(5 * s, 9 * s, 15 * s, 15 * s), WHITE), (rect(4.5 * s, 6.5 * s, 15.5 * s, 9 * s), WHITE),
                               (rect(9.3 * s, 6.5 * s, 10.7 * s, 15 * s), PURPLE), (rect(5 * s, 8.6 * s, 15 * s, 9.4 * s), PURPLE)]
    # The invitation: an envelope.
    envelope = rect(4.5 * s, 6.5 * s, 15.5 * s, 13.5 * s)
    fold = polygon([(4.5 * s, 6.5 * s), (15.5 * s, 6.5 * s), (10 * s, 11 * s)])
    images["icon_me_invite"] = [disc(GREEN), (envelope, WHITE), (fold, (210, 240, 222, 255))]
    # The settings: a gear.
    images["icon_me_setting"] = [disc(GREY), (gear(c, c, 4.6 * s, 6, 1.4 * s), WHITE), (ring(c, c, 0, 1.6 * s), GREY)]

    for name, layers in images.items():
        png(f"{folder}/{name}@2x.png", w, h, draw(w, h, layers))
    return {name: (w // s, h // s) for name in images}


if __name__ == "__main__":
    sizes = main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    for name, (w, h) in sorted(sizes.items()):
        print(name, w, h)
