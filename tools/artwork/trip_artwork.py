#!/usr/bin/env python3
"""Draws the order screens' artwork into resources/images at @2x: the menu button, the
countdown clock, the route panel's dots, the floating panel's notice icon and fold tabs, the
route map's position buttons and markers, the pressed message button and the paid tick.

Shapes come from map_artwork (stacks of inside-tests in one colour each, supersampled). Plain
Python (zlib only):
    tools/artwork/trip_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402
from map_artwork import circle, draw, either, person, polygon, rect, ring, rounded  # noqa: E402

WHITE = (255, 255, 255, 255)
ORANGE = (255, 139, 15, 255)
DARK_ORANGE = (219, 112, 0, 255)
GREY = (102, 102, 102, 255)
LIGHT_GREY = (179, 179, 179, 255)
GREEN = (36, 178, 96, 255)
RED = (238, 72, 60, 255)
BLUE = (46, 124, 246, 255)


def segment(x0, y0, x1, y1, width):
    """A stroke from one point to another, with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def car(cx, cy, s):
    """A car seen from the side: body, cabin and two wheels."""
    body = rounded(cx - 0.5 * s, cy - 0.1 * s, cx + 0.5 * s, cy + 0.22 * s, 0.08 * s)
    cabin = polygon([(cx - 0.3 * s, cy - 0.1 * s), (cx - 0.18 * s, cy - 0.34 * s), (cx + 0.2 * s, cy - 0.34 * s),
                     (cx + 0.34 * s, cy - 0.1 * s)])
    return either(body, cabin), either(circle(cx - 0.28 * s, cy + 0.24 * s, 0.11 * s), circle(cx + 0.28 * s, cy + 0.24 * s, 0.11 * s))


def chevron(cx, cy, w, h, up, width):
    if up:
        return either(segment(cx - w / 2, cy + h / 2, cx, cy - h / 2, width), segment(cx, cy - h / 2, cx + w / 2, cy + h / 2, width))
    return either(segment(cx - w / 2, cy - h / 2, cx, cy + h / 2, width), segment(cx, cy + h / 2, cx + w / 2, cy - h / 2, width))


def main(folder):
    s = 2
    images = {}

    # The order screens' menu button: three dots in a ring.
    w = h = 22 * s
    images["icon_menu_circle"] = (w, h, [(ring(w / 2, h / 2, 9 * s, 10 * s), GREY),
                                         (circle(w / 2 - 4.5 * s, h / 2, 1.4 * s), GREY),
                                         (circle(w / 2, h / 2, 1.4 * s), GREY),
                                         (circle(w / 2 + 4.5 * s, h / 2, 1.4 * s), GREY)])

    # The countdown ring's clock.
    w = h = 12 * s
    images["icon_countdown_small"] = (w, h, [(ring(w / 2, h / 2, 4.6 * s, 5.6 * s), ORANGE),
                                             (segment(w / 2, h / 2, w / 2, h / 2 - 3.2 * s, 1.2 * s), ORANGE),
                                             (segment(w / 2, h / 2, w / 2 + 2.4 * s, h / 2, 1.2 * s), ORANGE)])

    # The route panel's start and end dots.
    w = h = 12 * s
    images["f5_icon_start"] = (w, h, [(circle(w / 2, h / 2, 5.5 * s), GREEN), (circle(w / 2, h / 2, 2.2 * s), WHITE)])
    images["f5_icon_end"] = (w, h, [(circle(w / 2, h / 2, 5.5 * s), ORANGE), (circle(w / 2, h / 2, 2.2 * s), WHITE)])

    # The message button, pressed: the speech bubble of "自由留言" in a deeper orange.
    w = h = 24 * s
    bubble = either(rounded(3 * s, 4 * s, 21 * s, 17 * s, 3 * s), polygon([(7 * s, 16 * s), (12 * s, 16 * s), (7 * s, 21 * s)]))
    images["b2_icon_talk_successful_press"] = (w, h, [(bubble, DARK_ORANGE),
                                                      (rect(7 * s, 8.5 * s, 17 * s, 9.7 * s), WHITE),
                                                      (rect(7 * s, 11.5 * s, 14 * s, 12.7 * s), WHITE)])

    # The floating panel's notice: a loudspeaker.
    w = h = 14 * s
    images["icon_orderdetail_notice"] = (w, h, [(polygon([(1.5 * s, 5 * s), (4.5 * s, 5 * s), (8.5 * s, 1.5 * s), (8.5 * s, 12.5 * s),
                                                          (4.5 * s, 9 * s), (1.5 * s, 9 * s)]), ORANGE),
                                                (lambda x, y: x > 9.7 * s and ring(8.5 * s, 7 * s, 3 * s, 4 * s)(x, y), ORANGE)])

    # The fold tabs: a white tab with a chevron.
    w, h = 30 * s, 14 * s
    for name, up in (("e17_menu_dropup", True), ("e17_menu_dropdown", False)):
        images[name] = (w, h, [(rounded(0, 0, w, h, 4 * s), WHITE), (chevron(w / 2, h / 2, 10 * s, 4 * s, up, 1.5 * s), LIGHT_GREY)])

    # The route map's position button: the other party in a round button.
    w = h = 40 * s
    body, wheels = car(w / 2, h / 2, 22 * s)
    for name, face, colour in (("icon_driver", WHITE, ORANGE), ("icon_driver_press", (230, 230, 230, 255), DARK_ORANGE),
                               ("icon_driver_unavailable", WHITE, LIGHT_GREY)):
        images[name] = (w, h, [(circle(w / 2, h / 2, w / 2 - 1), (200, 200, 200, 255)), (circle(w / 2, h / 2, w / 2 - 2), face),
                               (body, colour), (wheels, GREY)])
    images["icon_passenger"] = (w, h, [(circle(w / 2, h / 2, w / 2 - 1), (200, 200, 200, 255)), (circle(w / 2, h / 2, w / 2 - 2), WHITE),
                                       (person(w / 2, h / 2 + 1 * s, 22 * s), ORANGE)])

    # The other party's last position on the map.
    w = h = 30 * s
    body, wheels = car(w / 2, h / 2, 20 * s)
    images["icon_car_owner"] = (w, h, [(circle(w / 2, h / 2, w / 2 - 1), WHITE), (circle(w / 2, h / 2, w / 2 - 3 * s), BLUE),
                                       (body, WHITE), (wheels, GREY)])
    images["icon_people"] = (w, h, [(circle(w / 2, h / 2, w / 2 - 1), WHITE), (circle(w / 2, h / 2, w / 2 - 3 * s), ORANGE),
                                    (person(w / 2, h / 2 + 1 * s, 16 * s), WHITE)])

    # The small places joined to a route by dashed legs.
    w = h = 16 * s
    images["icon_map_start_small"] = (w, h, [(circle(w / 2, h / 2, 7 * s), WHITE), (circle(w / 2, h / 2, 5.5 * s), GREEN)])
    images["icon_map_end_small"] = (w, h, [(circle(w / 2, h / 2, 7 * s), WHITE), (circle(w / 2, h / 2, 5.5 * s), RED)])

    # The driver's state panel, paid: a grey tick in a ring.
    w = h = 24 * s
    images["e21_icon_grey_check"] = (w, h, [(ring(w / 2, h / 2, 10 * s, 11.5 * s), LIGHT_GREY),
                                            (either(segment(7 * s, 12.5 * s, 10.5 * s, 16 * s, 2 * s),
                                                    segment(10.5 * s, 16 * s, 17 * s, 8.5 * s, 2 * s)), LIGHT_GREY)])

    for name, (w, h, layers) in images.items():
        png(f"{folder}/{name}@2x.png", w, h, draw(w, h, layers))
    return {name: (w // s, h // s) for name, (w, h, _) in images.items()}


if __name__ == "__main__":
    sizes = main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    for name, (w, h) in sorted(sizes.items()):
        print(f"{name} {w}x{h}")
