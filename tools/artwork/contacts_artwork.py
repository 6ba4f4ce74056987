#!/usr/bin/env python3
"""Draws the artwork of the contacts screen into resources/images: the search button's
magnifier, the access footer's address book with a "+" and the empty list's grey address book.
Same drawing as list_artwork.py (polygons, supersampled, one colour each).

    tools/artwork/contacts_artwork.py resources/images
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, render  # noqa: E402
from push_artwork import circle, overlay, stroke  # noqa: E402


def magnifier(size):
    """A grey lens with its handle to the lower right."""
    s = size / 44
    ring = circle(19 * s, 19 * s, 11 * s, 36)
    lens = stroke(ring + [ring[0]], 3.2 * s)
    handle = stroke([(27 * s, 27 * s), (37 * s, 37 * s)], 4 * s)
    return render(size, size, lens + handle, (102, 102, 102))


def address_book(size, colour, plus):
    """A book with binder rings and a person on its page; with a "+" at its lower right."""
    s = size / 200
    edge = [(56 * s, 30 * s), (150 * s, 30 * s), (150 * s, 170 * s), (56 * s, 170 * s), (56 * s, 30 * s)]
    shapes = stroke(edge, 8 * s)
    for y in (60, 100, 140):
        shapes.append([(42 * s, (y - 4) * s), (64 * s, (y - 4) * s), (64 * s, (y + 4) * s), (42 * s, (y + 4) * s)])
    shapes.append(circle(103 * s, 82 * s, 17 * s, 32))
    shapes.append([(73 * s, 138 * s), (76 * s, 118 * s), (90 * s, 106 * s), (116 * s, 106 * s), (130 * s, 118 * s),
                   (133 * s, 138 * s)])
    book = render(size, size, shapes, colour)
    if not plus:
        return book
    badge = render(size, size, [circle(152 * s, 160 * s, 26 * s, 40)], (255, 139, 15))
    cross = render(size, size, stroke([(138 * s, 160 * s), (166 * s, 160 * s)], 7 * s)
                   + stroke([(152 * s, 146 * s), (152 * s, 174 * s)], 7 * s), (255, 255, 255))
    return overlay(overlay(book, badge), cross)


def main(folder):
    png(f"{folder}/icon_address_search@2x.png", 44, 44, magnifier(44))
    png(f"{folder}/icon_add_telephone@2x.png", 200, 200, address_book(200, (179, 179, 179), True))
    png(f"{folder}/icon_friend_telephone_blank@2x.png", 200, 200, address_book(200, (216, 216, 216), False))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
