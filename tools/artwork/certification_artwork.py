#!/usr/bin/env python3
"""Draws the pictures of the certification screens into resources/images: the four state
icons of the header, the locked licence placeholders, the example photos of the three slots,
the slot's upload hint and ring, the colour row's tick and "other" swatch, the banner's arrow
and the photo popup's white sheet; the operator's example photos of the three documents and the
scenario drivers' own photos of them, which the simulation server's web host serves
(tools/simserver/web/images). Flat shapes, plain
Python (zlib only):

    tools/artwork/certification_artwork.py resources/images tools/simserver/web/images
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from home_artwork import Canvas, car, person  # noqa: E402

ORANGE = (255, 139, 15)
GREY = (179, 179, 179)
RED = (255, 92, 76)
GREEN = (76, 196, 120)
WHITE = (255, 255, 255)
PAPER = (236, 236, 236)
BLUE = (74, 144, 226)
DARK = (61, 61, 61)


def state_icons(out):
    s = 44
    c = Canvas(s, s)
    c.circle(22, 22, 21, GREY)
    c.rect(20, 10, 24, 27, WHITE)
    c.circle(22, 33, 2.5, WHITE)
    c.save(out("icon_state_unrecognized_circle"))
    c = Canvas(s, s)
    c.circle(22, 22, 21, ORANGE)
    c.circle(22, 22, 13, WHITE, ring=3)
    c.line([(22, 14), (22, 22), (28, 26)], 3, WHITE)
    c.save(out("icon_state_review_circle"))
    c = Canvas(s, s)
    c.circle(22, 22, 21, RED)
    c.line([(14, 14), (30, 30)], 4, WHITE)
    c.line([(30, 14), (14, 30)], 4, WHITE)
    c.save(out("icon_state_failure_circle"))
    c = Canvas(s, s)
    c.circle(22, 22, 21, GREEN)
    c.line([(12, 22), (19, 29), (32, 15)], 4, WHITE)
    c.save(out("icon_state_success_circle"))


def card(c, w, h, colour, portrait):
    """A licence card: a coloured cover band, a photo box, text lines."""
    c.rounded(w * 0.08, h * 0.1, w * 0.92, h * 0.9, 10, WHITE)
    c.rect(w * 0.08, h * 0.1, w * 0.92, h * 0.26, colour)
    for i in range(4):
        y = h * (0.36 + i * 0.12)
        c.rect(w * 0.14, y, w * (0.56 if portrait else 0.82), y + 6, PAPER)
    if portrait:
        c.rect(w * 0.62, h * 0.34, w * 0.86, h * 0.8, PAPER)
        person(c, w * 0.74, h * 0.6, w * 0.2, GREY)


def placeholders(out):
    w, h = 300, 225
    c = Canvas(w, h, (245, 245, 245))
    card(c, w, h, BLUE, False)
    c.save(out("bj_photo_driving license"))
    c = Canvas(w, h, (245, 245, 245))
    card(c, w, h, DARK, True)
    c.save(out("bj_photo_bj_photo_implement_driving licence"))
    examples(out, w, h, "examples_driving", "examples_drive", "examples_car")


def examples(out, w, h, vehicle_licence, driver_licence, car_photo):
    """Example photos of the three documents: the vehicle licence, the driver licence, the car."""
    c = Canvas(w, h, (250, 250, 250))
    card(c, w, h, BLUE, False)
    c.save(out(vehicle_licence))
    c = Canvas(w, h, (250, 250, 250))
    card(c, w, h, DARK, True)
    c.save(out(driver_licence))
    c = Canvas(w, h, (226, 238, 250))
    c.rect(0, h * 0.72, w, h, (200, 200, 200))
    car(c, w / 2, h * 0.6, w * 0.7, ORANGE)
    c.save(out(car_photo))


def slot_marks(out):
    """The upload hint of an empty slot, the upload ring, the colour row's tick and its "other"
    swatch."""
    c = Canvas(80, 80)
    c.circle(40, 40, 38, (0, 0, 0, 90))
    c.rounded(18, 28, 62, 58, 6, WHITE)
    c.rect(30, 22, 50, 30, WHITE)
    c.circle(40, 43, 10, (120, 120, 120))
    c.circle(40, 43, 6, WHITE)
    c.save(out("icon_uploadpictures"))
    c = Canvas(60, 60)
    c.circle(30, 30, 26, (255, 255, 255, 80), ring=5)
    for k in range(3):
        c.circle(30 + 21 * (k - 1) * 0.5, 7 + abs(k - 1) * 3, 4, WHITE)
    c.save(out("loadingAnimate"))
    c = Canvas(36, 36)
    c.line([(7, 18), (15, 26), (29, 10)], 4, ORANGE)
    c.save(out("icon_attest"))
    c = Canvas(50, 50)
    for i, colour in enumerate([RED, ORANGE, GREEN, BLUE]):
        x, y = (i % 2) * 25, (i // 2) * 25
        c.rect(x, y, x + 25, y + 25, colour)
    c.save(out("icon_carcolor_other"))


def sheet_background(out):
    """The photo popup's white sheet and cancel button: stretched between caps of 10 points."""
    c = Canvas(60, 60)
    c.rounded(0, 0, 60, 60, 10, WHITE)
    c.save(out("btn_white"))


def operator_examples(out):
    """The example photos the operator's common configuration links to, twice the slot's size."""
    examples(out, 600, 450, "example_car_license", "example_driver_license", "example_car_photo")


def driver_documents(out, w, h):
    """A certified driver's own photos of the three documents, as a phone takes them: the cards
    lying on a desk, filled in, and the white car parked by a kerb; unlike the examples."""
    desk = (196, 160, 118)
    for name, colour, portrait in (("driver_car_license", BLUE, False), ("driver_driver_license", DARK, True)):
        c = Canvas(w, h, desk)
        card(c, w, h, colour, portrait)
        for i in range(4):
            y = h * (0.36 + i * 0.12)
            c.rect(w * 0.14, y, w * (0.36 if portrait else 0.5), y + 6, (90, 90, 90))
        c.circle(w * 0.8, h * 0.2, h * 0.05, RED, ring=3)
        c.save(out(name))
    c = Canvas(w, h, (170, 205, 235))
    c.rect(0, h * 0.55, w, h, (120, 120, 126))
    c.rect(0, h * 0.55, w, h * 0.6, (215, 215, 215))
    car(c, w / 2, h * 0.62, w * 0.7, (246, 246, 246))
    c.rect(w * 0.42, h * 0.66, w * 0.58, h * 0.72, BLUE)
    c.save(out("driver_car_photo"))


def arrow(out):
    c = Canvas(16, 26)
    c.line([(4, 4), (12, 13), (4, 22)], 2.5, GREY)
    c.save(out("icon_all_arrow"))


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/images"

    def out(name):
        return os.path.join(folder, name + "@2x.png")

    state_icons(out)
    placeholders(out)
    slot_marks(out)
    arrow(out)
    sheet_background(out)
    if len(sys.argv) > 2:
        operator_examples(lambda name: os.path.join(sys.argv[2], name + ".png"))
        driver_documents(lambda name: os.path.join(sys.argv[2], name + ".png"), 600, 450)
