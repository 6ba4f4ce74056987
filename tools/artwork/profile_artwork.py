#!/usr/bin/env python3
"""Draws the artwork of another user's page into resources/images, at @2x: the menu button's
pressed form (the three dots in a darker ring), the bottom bar's chat bubble and the dialogs'
title pictures for deleting a friend (a person with a minus) and blocking (a person behind a
struck ring); the address setting's ends: a house for home, a briefcase for the company. Same drawing as map_artwork.py. Plain Python:
    tools/artwork/profile_artwork.py resources/images
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402
from map_artwork import circle, draw, either, polygon, rect, ring, rounded, person  # noqa: E402
from matching_artwork import segment  # noqa: E402

WHITE = (255, 255, 255, 255)
ORANGE = (255, 139, 15, 255)
PRESSED = (110, 110, 110, 255)
BLUE = (74, 144, 226, 255)


def main(folder):
    images = {}
    dots = either(circle(14, 22, 3), circle(22, 22, 3), circle(30, 22, 3))
    images["icon_menu_circle_press"] = (44, 44, [(ring(22, 22, 17, 20), PRESSED), (dots, PRESSED)])
    bubble = either(rounded(2, 3, 26, 21, 5), polygon([(7, 20), (13, 20), (6, 27)]))
    images["icon_initiate_conversation"] = (28, 28, [(bubble, ORANGE), (circle(9, 12, 1.8), WHITE), (circle(14, 12, 1.8), WHITE),
                                                     (circle(19, 12, 1.8), WHITE)])
    images["icon_notice_del"] = (80, 80, [(circle(40, 40, 39), ORANGE), (person(34, 46, 40), WHITE),
                                          (segment(48, 50, 66, 50, 5), WHITE)])
    images["icon_notice_mask"] = (80, 80, [(circle(40, 40, 39), ORANGE), (person(40, 46, 40), WHITE),
                                           (ring(40, 40, 26, 30), WHITE), (segment(21, 21, 59, 59, 4), WHITE)])
    house = either(polygon([(24, 9), (40, 23), (8, 23)]), rect(13, 22, 35, 38))
    images["b2_icon_home"] = (48, 48, [(circle(24, 24, 23), ORANGE), (house, WHITE), (rect(21, 28, 27, 38), ORANGE)])
    case = either(rounded(10, 17, 38, 36, 3), ring(24, 17, 5, 8))
    images["b2_icon_work"] = (48, 48, [(circle(24, 24, 23), BLUE), (case, WHITE), (rect(10, 25, 38, 27), BLUE)])
    for name, (w, h, layers) in images.items():
        png(os.path.join(folder, name + "@2x.png"), w, h, draw(w, h, layers))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
