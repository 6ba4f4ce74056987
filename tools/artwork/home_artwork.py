#!/usr/bin/env python3
"""Draws the pictures of the home screens: the app's icons, guides and hints into
resources/images, and the operator's ad and startup-page pictures that the simulation server's
web host serves (tools/simserver/web/images). Flat shapes on a canvas, circles and polygons
supersampled; plain Python (zlib only), so they can be drawn again anywhere:

    tools/artwork/home_artwork.py resources/images tools/simserver/web/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import inside, png  # noqa: E402

ORANGE = (255, 139, 15)
GREY = (153, 153, 153)
DARK = (102, 102, 102)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, width, height, background=None):
        self.w, self.h = width, height
        fill = list(background) + [255] if background else [0, 0, 0, 0]
        self.px = [fill * width for _ in range(height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        row = self.px[y]
        i = 4 * x
        a = coverage * (colour[3] if len(colour) > 3 else 255) / 255
        da = row[i + 3] / 255
        oa = a + da * (1 - a)
        for k in range(3):
            row[i + k] = round((colour[k] * a + row[i + k] * da * (1 - a)) / oa) if oa else 0
        row[i + 3] = round(255 * oa)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                self.blend(x, y, colour, 1)

    def shape(self, test, box, colour, samples=3):
        x0, y0, x1, y1 = box
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)) + 1)):
                hits = sum(test(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)
                           for sy in range(samples) for sx in range(samples))
                self.blend(x, y, colour, hits / (samples * samples))

    def circle(self, cx, cy, r, colour, ring=None):
        def test(x, y):
            d = math.hypot(x - cx, y - cy)
            return d <= r and (ring is None or d >= r - ring)
        self.shape(test, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1), colour)

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.shape(lambda x, y: inside(points, x, y), (min(xs), min(ys), max(xs), max(ys)), colour)

    def line(self, points, width, colour):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            length = math.hypot(bx - ax, by - ay) or 1
            nx, ny = -(by - ay) / length * width / 2, (bx - ax) / length * width / 2
            self.polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)], colour)
            self.circle(bx, by, width / 2, colour)
        self.circle(points[0][0], points[0][1], width / 2, colour)

    def rounded(self, x0, y0, x1, y1, r, colour):
        self.rect(x0 + r, y0, x1 - r, y1, colour)
        self.rect(x0, y0 + r, x0 + r, y1 - r, colour)
        self.rect(x1 - r, y0 + r, x1, y1 - r, colour)
        for cx, cy in ((x0 + r, y0 + r), (x1 - r, y0 + r), (x0 + r, y1 - r), (x1 - r, y1 - r)):
            self.circle(cx, cy, r, colour)

    def save(self, path):
        png(path, self.w, self.h, self.px)


def car(c, cx, cy, s, colour):
    """A small car seen from the side, s wide."""
    c.rounded(cx - s / 2, cy - s * 0.12, cx + s / 2, cy + s * 0.18, s * 0.08, colour)
    c.polygon([(cx - s * 0.3, cy - s * 0.1), (cx - s * 0.18, cy - s * 0.32), (cx + s * 0.2, cy - s * 0.32),
               (cx + s * 0.32, cy - s * 0.1)], colour)
    for wx in (cx - s * 0.28, cx + s * 0.28):
        c.circle(wx, cy + s * 0.2, s * 0.11, (60, 60, 60))


def person(c, cx, cy, s, colour):
    c.circle(cx, cy - s * 0.22, s * 0.18, colour)
    c.polygon([(cx - s * 0.32, cy + s * 0.36), (cx - s * 0.22, cy + s * 0.02), (cx + s * 0.22, cy + s * 0.02),
               (cx + s * 0.32, cy + s * 0.36)], colour)


def icon(path, size, draw):
    c = Canvas(size, size)
    draw(c, size)
    c.save(path)


def app_images(folder):
    def out(name):
        return os.path.join(folder, name + "@2x.png")

    # Notification setting buttons of the driver home (on a dark disc): a bell, open, personal, closed.
    def bell(c, s, extra):
        c.polygon([(s * 0.3, s * 0.68), (s * 0.34, s * 0.4), (s * 0.5, s * 0.26), (s * 0.66, s * 0.4), (s * 0.7, s * 0.68)], WHITE)
        c.circle(s * 0.5, s * 0.74, s * 0.06, WHITE)
        if extra == "close":
            c.line([(s * 0.26, s * 0.26), (s * 0.74, s * 0.78)], s * 0.06, ORANGE)
        elif extra == "personality":
            c.circle(s * 0.72, s * 0.3, s * 0.1, ORANGE)
    for kind in ("open", "personality", "close"):
        icon(out(f"e12_icon_inform_{kind}_small"), 40, lambda c, s, k=kind: bell(c, s, k))
    # The boot-ad button: a gift box.
    icon(out("icon_dialog_open"), 40, lambda c, s: (c.rect(s * 0.24, s * 0.42, s * 0.76, s * 0.78, WHITE),
                                                      c.rect(s * 0.2, s * 0.3, s * 0.8, s * 0.42, WHITE),
                                                      c.rect(s * 0.46, s * 0.3, s * 0.54, s * 0.78, ORANGE)))
    icon(out("b1_icon_myorder"), 44, lambda c, s: (c.rounded(s * 0.2, s * 0.12, s * 0.8, s * 0.88, s * 0.08, ORANGE),
                                                     [c.rect(s * 0.3, s * y, s * 0.7, s * y + s * 0.06, WHITE) for y in (0.3, 0.47, 0.64)]))
    icon(out("icon_translation_together_friends"), 44, lambda c, s: (person(c, s * 0.36, s * 0.52, s * 0.6, (74, 144, 226)),
                                                                       person(c, s * 0.64, s * 0.52, s * 0.6, ORANGE)))
    icon(out("default_head"), 50, lambda c, s: (c.circle(s / 2, s / 2, s / 2, (216, 216, 216)),
                                                  person(c, s / 2, s * 0.56, s * 0.8, WHITE)))
    icon(out("bi_icon_notice"), 44, lambda c, s: (c.polygon([(s * 0.14, s * 0.4), (s * 0.4, s * 0.4), (s * 0.7, s * 0.18),
                                                               (s * 0.7, s * 0.82), (s * 0.4, s * 0.6), (s * 0.14, s * 0.6)], ORANGE),
                                                    c.line([(s * 0.8, s * 0.36), (s * 0.86, s * 0.5), (s * 0.8, s * 0.64)], s * 0.05, ORANGE)))
    icon(out("B1_icon_rule"), 32, lambda c, s: (c.circle(s / 2, s / 2, s * 0.45, ORANGE, ring=s * 0.08),
                                                  c.rect(s * 0.45, s * 0.42, s * 0.55, s * 0.76, ORANGE),
                                                  c.circle(s / 2, s * 0.3, s * 0.06, ORANGE)))
    # The message row's bubbles ("b2_icon_talk", "b2_icon_talk_successful") are booking_artwork.py's.
    icon(out("icon_route_searching"), 36, lambda c, s: (c.circle(s / 2, s / 2, s * 0.44, ORANGE, ring=s * 0.08),
                                                          c.circle(s / 2, s * 0.1, s * 0.1, ORANGE)))
    icon(out("icon_popup_close"), 60, lambda c, s: (c.circle(s / 2, s / 2, s * 0.46, WHITE, ring=s * 0.05),
                                                      c.line([(s * 0.34, s * 0.34), (s * 0.66, s * 0.66)], s * 0.06, WHITE),
                                                      c.line([(s * 0.66, s * 0.34), (s * 0.34, s * 0.66)], s * 0.06, WHITE)))
    # Spotlight arrows and the hand.
    def arrow(c, w, h, points):
        c.line(points, 4, WHITE)
        (ax, ay), (bx, by) = points[-2], points[-1]
        ang = math.atan2(by - ay, bx - ax)
        for side in (-1, 1):
            c.line([(bx, by), (bx - 14 * math.cos(ang + side * 0.5), by - 14 * math.sin(ang + side * 0.5))], 4, WHITE)
    for name, w, h, pts in (("guide_arrow1", 100, 120, [(20, 10), (60, 50), (80, 110)]),
                            ("guide_arrow2", 120, 100, [(110, 90), (60, 70), (10, 10)]),
                            ("guide_arrow3", 100, 120, [(80, 110), (40, 70), (20, 10)]),
                            ("guide_arrow_up", 60, 120, [(30, 110), (30, 8)])):
        c = Canvas(w, h)
        arrow(c, w, h, pts)
        c.save(out(name))
    c = Canvas(60, 70)
    c.rounded(16, 26, 50, 66, 10, WHITE)
    c.rounded(16, 4, 28, 40, 6, WHITE)
    c.save(out("guide_hand"))
    # Guide pages: a coloured scene per page with a car and people.
    scenes = [("guide_", 4, (255, 214, 170)), ("app_guide_", 5, (200, 226, 250)), ("inter_city_passenger_guide_", 3, (210, 240, 210))]
    for prefix, pages, colour in scenes:
        for n in range(1, pages + 1):
            c = Canvas(560, 700, colour)
            c.rect(0, 470, 560, 700, WHITE)
            c.circle(280, 250, 150 + 10 * n, (255, 255, 255, 150))
            car(c, 280, 300, 260, ORANGE)
            for i in range(n):
                person(c, 120 + i * 80, 560, 70, DARK)
            c.save(out(f"{prefix}{n}"))
    # The splash-ad service's sample picture (its stand-in shows it full screen).
    c = Canvas(750, 1334, (40, 44, 52))
    c.rect(0, 900, 750, 1334, (60, 66, 78))
    c.circle(375, 520, 230, (255, 139, 15))
    car(c, 375, 560, 300, WHITE)
    c.rounded(175, 1060, 575, 1140, 40, (255, 139, 15))
    c.save(out("splash_sample"))
    # Entrance icons of the grid.
    entrances = {"icon_entrance_samecity": ORANGE, "icon_entrance_intercity": (74, 144, 226),
                 "icon_entrance_tourism": (76, 196, 120), "icon_entrance_orders": (247, 181, 0),
                 "icon_entrance_onwork": (255, 112, 67), "icon_entrance_offwork": (126, 87, 194),
                 "icon_entrance_follow": (236, 64, 122), "icon_entrance_publish": (0, 172, 193)}
    for name, colour in entrances.items():
        def draw(c, s, colour=colour, name=name):
            c.circle(s / 2, s / 2, s / 2 - 1, colour)
            if "orders" in name or "follow" in name:
                c.rounded(s * 0.3, s * 0.24, s * 0.7, s * 0.76, s * 0.06, WHITE)
            elif "publish" in name:
                c.line([(s * 0.5, s * 0.28), (s * 0.5, s * 0.72)], s * 0.08, WHITE)
                c.line([(s * 0.28, s * 0.5), (s * 0.72, s * 0.5)], s * 0.08, WHITE)
            else:
                car(c, s / 2, s * 0.52, s * 0.56, WHITE)
        icon(out(name), 88, draw)


def web_images(folder):
    def out(name):
        return os.path.join(folder, name + ".png")

    banners = [((255, 139, 15), (255, 190, 120)), ((74, 144, 226), (160, 200, 245))]
    for n, (deep, light) in enumerate(banners, 1):
        c = Canvas(750, 400, light)
        c.rect(0, 280, 750, 400, deep)
        c.circle(600, 140, 90, WHITE)
        car(c, 300, 230, 300, deep)
        c.save(out(f"banner_{n}"))
    c = Canvas(560, 700, (255, 246, 236))
    c.rounded(40, 420, 520, 640, 24, ORANGE)
    car(c, 280, 250, 320, ORANGE)
    c.save(out("boot_ad"))
    for n, colour in enumerate([(255, 139, 15), (76, 196, 120), (74, 144, 226)], 1):
        c = Canvas(60, 60)
        c.circle(30, 30, 29, colour)
        c.circle(30, 30, 12, WHITE)
        c.save(out(f"onekey_{n}"))
        c = Canvas(60, 60, colour)
        person(c, 30, 34, 44, WHITE)
        c.save(out(f"avatar_{n}"))
    c = Canvas(750, 100, (255, 236, 214))
    car(c, 120, 55, 120, ORANGE)
    c.rect(240, 40, 700, 60, ORANGE)
    c.save(out("route_ad"))
    booking_banners(out)
    for w, h in ((640, 1136), (750, 1334)):
        c = Canvas(w, h, (255, 139, 15))
        c.rect(0, h * 0.62, w, h, (255, 170, 80))
        c.circle(w / 2, h * 0.36, w * 0.3, WHITE)
        car(c, w / 2, h * 0.38, w * 0.4, (255, 139, 15))
        c.rounded(w * 0.2, h * 0.74, w * 0.8, h * 0.8, 20, WHITE)
        c.save(out(f"startup_{w}x{h}"))


def booking_banners(out):
    """The booking forms' ad banners, as wide as the screen and 50 points high (750 x 100): the
    commute one (a car on a road with two riders) and the intercity one (a car on the road
    between two skylines)."""
    def road(c, colour):
        c.rect(0, 76, 750, 92, colour)
        for x in range(20, 750, 60):
            c.rect(x, 83, x + 30, 85, WHITE)

    c = Canvas(750, 100, (255, 240, 224))
    c.circle(430, 28, 16, (255, 200, 140))
    road(c, (230, 200, 170))
    car(c, 190, 60, 150, ORANGE)
    person(c, 330, 52, 40, (255, 170, 80))
    person(c, 380, 52, 40, (255, 170, 80))
    c.rounded(470, 30, 700, 62, 16, ORANGE)
    c.line([(560, 46), (610, 46)], 6, WHITE)
    c.polygon([(604, 36), (624, 46), (604, 56)], WHITE)
    c.save(out("booking_banner_commute"))

    blue, light = (74, 144, 226), (160, 200, 245)
    c = Canvas(750, 100, (228, 240, 252))
    for x, h in ((20, 40), (52, 58), (84, 34), (650, 52), (682, 36), (714, 60)):
        c.rect(x, 76 - h, x + 26, 76, light)
        for wy in range(int(76 - h) + 8, 70, 12):
            c.rect(x + 7, wy, x + 12, wy + 5, WHITE)
            c.rect(x + 15, wy, x + 20, wy + 5, WHITE)
    road(c, (170, 190, 215))
    car(c, 375, 60, 150, blue)
    c.line([(150, 40), (250, 40)], 6, blue)
    c.polygon([(244, 30), (264, 40), (244, 50)], blue)
    c.line([(500, 40), (600, 40)], 6, blue)
    c.polygon([(594, 30), (614, 40), (594, 50)], blue)
    c.save(out("booking_banner_intercity"))


if __name__ == "__main__":
    app_images(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    web_images(sys.argv[2] if len(sys.argv) > 2 else "tools/simserver/web/images")
