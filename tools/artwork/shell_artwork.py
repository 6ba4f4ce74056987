#!/usr/bin/env python3
"""Draws the small artwork of the app's frame into resources/images, at @2x: the companion,
message and me tab icons (grey, and orange when chosen), the share sheet's channel buttons, the
row check box, the browser-style tabs, the empty-list watermark, the quick-action icons, the
loading spinners, the pull-to-refresh car and the toast marks.

Shapes are drawn in points and sampled at two pixels per point by map_artwork.draw (layers of
shapes, each in one colour, 4 x 4 supersampled). Plain Python (zlib only):
    tools/artwork/shell_artwork.py resources/images
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png  # noqa: E402
from map_artwork import circle, draw, either, polygon, rect, ring, rounded  # noqa: E402

SCALE = 2
ORANGE = (255, 139, 15, 255)
GREY = (153, 153, 153, 255)
LIGHT = (204, 204, 204, 255)
PALE = (236, 236, 236, 255)
WHITE = (255, 255, 255, 255)
TAB_STROKE = 1.6  # the home and discovery icons' line, in points


def bounded(shape, x0, y0, x1, y1):
    """A shape that is only tested inside its bounding box (the big images stay quick)."""
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1 and shape(x, y)


def segment(x0, y0, x1, y1, width):
    """A straight line with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    r2 = width * width / 4

    def inside(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / length2 if length2 else 0.0
        t = min(1.0, max(0.0, t))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= r2
    pad = width / 2
    return bounded(inside, min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad)


def line(points, width):
    """A polyline with round joins and ends."""
    return either(*[segment(x0, y0, x1, y1, width) for (x0, y0), (x1, y1) in zip(points, points[1:])])


def arc_points(cx, cy, rx, ry, start, end, steps=32):
    """Points along an ellipse from angle `start` to `end` (degrees, y down)."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * k / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * k / steps))) for k in range(steps + 1)]


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def band(cx, cy, r, width, start, end):
    """A ring's piece from angle `start` to `end` (degrees, clockwise on screen), round ends."""
    r0, r1 = r - width / 2, r + width / 2

    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not r0 * r0 <= d2 <= r1 * r1:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx))
        return (a - start) % 360 <= (end - start) % 360
    ends = [circle(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)), width / 2) for a in (start, end)]
    return either(inside, *ends)


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def scaled(layers, scale):
    """Layers drawn in points, sampled in pixels."""
    def points(f):
        return (lambda x, y: f(x / scale, y / scale)) if callable(f) else f
    return [(points(shape), points(colour)) for shape, colour in layers]


def rotated(points, cx, cy, degrees):
    a = math.radians(degrees)
    return [(cx + (x - cx) * math.cos(a) - (y - cy) * math.sin(a), cy + (x - cx) * math.sin(a) + (y - cy) * math.cos(a))
            for x, y in points]


# ---- Tab icons (25 x 25), drawn like the home and discovery icons: one line, no fill ----

def bust(cx, head_y, head_r, shoulder_y, half_width, height, width):
    """A head over rounded shoulders, as outlines."""
    head = ring(cx, head_y, head_r - width / 2, head_r + width / 2)
    shoulders = line(arc_points(cx, shoulder_y, half_width, height, 180, 360) + [(cx - half_width, shoulder_y)], width)
    return head, shoulders


def companion_icon(colour):
    w = TAB_STROKE
    back_head, back_body = bust(16.2, 7.6, 3.3, 19.5, 5.6, 6.2, w)
    front_head, front_body = bust(9.6, 9.2, 3.8, 21.5, 6.6, 7.2, w)
    # The front person hides the one behind: his outline stops a line's width short of it.
    front_area = either(circle(9.6, 9.2, 3.8 + w * 1.2),
                        lambda x, y: y <= 21.5 + w and ((x - 9.6) / (6.6 + w * 1.2)) ** 2 + ((y - 21.5) / (7.2 + w * 1.2)) ** 2 <= 1)
    behind = minus(either(back_head, back_body), front_area)
    return [(either(behind, front_head, front_body), colour)]


def message_icon(colour):
    w = TAB_STROKE
    x0, y0, x1, y1, r = 3.2, 4.6, 21.8, 17.6, 3.2
    outline = (arc_points(x0 + r, y0 + r, r, r, 180, 270, 8) + arc_points(x1 - r, y0 + r, r, r, 270, 360, 8) +
               arc_points(x1 - r, y1 - r, r, r, 0, 90, 8) + [(11.5, y1), (6.4, 21.6), (7.4, y1)] +
               arc_points(x0 + r, y1 - r, r, r, 90, 180, 8) + [(x0, y0 + r)])
    dots = [circle(8.4 + 4.1 * k, 11.1, 1.15) for k in range(3)]
    return [(either(line(outline, w), *dots), colour)]


def me_icon(colour):
    head, shoulders = bust(12.5, 8.4, 4.4, 21.6, 8.2, 8.0, TAB_STROKE)
    return [(either(head, shoulders), colour)]


# ---- Share channels (44 x 44, drawn on a 50-unit grid): an orange disc with a white mark ----

def share_disc():
    return [(circle(25, 25, 24.5), ORANGE)]


def share_friend():
    # Two chat bubbles, the small one in front with an orange rim.
    big = either(ellipse(21, 21.5, 11.5, 9.5), polygon([(13, 27), (11.5, 33), (19, 29.5)]))
    small = either(ellipse(30.5, 29.5, 9, 7.5), polygon([(36, 34), (38.5, 38.5), (32.5, 36)]))
    rim = either(ellipse(30.5, 29.5, 10.6, 9.1), polygon([(36, 32.5), (40, 40.5), (31, 37.5)]))
    eyes_big = [circle(17, 19, 1.5), circle(24.5, 19, 1.5)]
    eyes_small = [circle(27.5, 28.5, 1.2), circle(33.5, 28.5, 1.2)]
    return share_disc() + [(big, WHITE), (rim, ORANGE), (small, WHITE), (either(*eyes_big, *eyes_small), ORANGE)]


def share_timeline():
    # A camera iris: six blades turning around a hexagonal opening.
    cx, cy, r = 25, 25, 13
    hole = [(cx + 6 * math.cos(math.radians(30 + 60 * k)), cy + 5 * math.sin(math.radians(30 + 60 * k))) for k in range(6)]
    cuts = []
    for k in range(6):
        hx, hy = hole[k]
        nx, ny = hole[(k + 1) % 6]
        dx, dy = nx - hx, ny - hy
        length = math.hypot(dx, dy)
        # Each blade edge runs on from a corner of the opening to the rim.
        cuts.append(segment(hx, hy, hx + dx / length * 16, hy + dy / length * 16, 1.6))
    return share_disc() + [(circle(cx, cy, r), WHITE), (either(polygon(hole), *cuts), ORANGE)]


def share_weibo():
    # A loudspeaker with two waves.
    body = polygon([(12, 21), (18, 21), (27, 14), (27, 36), (18, 29), (12, 29)])
    grip = polygon([(15, 29), (19.5, 29), (21, 37), (17, 37)])
    waves = [band(27, 25, 6.5, 2.2, -45, 45), band(27, 25, 11.5, 2.2, -50, 50)]
    return share_disc() + [(either(rounded(11, 20, 19, 30, 1.5), body, grip, *waves), WHITE)]


# ---- Check box of a row (18 x 18) ----

def checkbox(checked):
    if not checked:
        return [(ring(9, 9, 7.6, 8.6), LIGHT)]
    tick = line([(5.2, 9.3), (7.9, 12), (12.9, 6.4)], 1.6)
    return [(circle(9, 9, 8.6), ORANGE), (tick, WHITE)]


# ---- Browser-style tabs (98 x 33): a trapezoid rounded at the top, open at the bottom ----

def browser_tab(face):
    edge = (221, 221, 221, 255)
    height, width, slope, r = 33.0, 98.0, 9.0, 4.0
    lean = math.degrees(math.atan2(height, slope))  # the side walls' angle to the bottom

    def outline(inset):
        # The walls lean in by `slope` over the height; the top corners are rounded; the
        # bottom stays open (it meets the content below).
        d = inset / math.sin(math.radians(lean))
        top = 1.0 + inset
        rr = r - inset
        left_top = slope + d + r * 0.4
        right_top = width - slope - d - r * 0.4
        points = [(d, height + 1)]
        points += arc_points(left_top + rr, top + rr, rr, rr, 180 + (90 - lean), 270, 8)
        points += arc_points(right_top - rr, top + rr, rr, rr, 270, 360 - (90 - lean), 8)
        points += [(width - d, height + 1)]
        return polygon(points)
    return [(outline(0), edge), (outline(1), face)]


# ---- The empty-list watermark (100 x 100): a car resting in a pale circle ----

def car_front(cx, cy, s):
    """A car seen from the front, `s` points wide, centred on (cx, cy)."""
    h = s * 0.62
    body = rounded(cx - s / 2, cy - h * 0.1, cx + s / 2, cy + h * 0.45, s * 0.1)
    cabin = polygon([(cx - s * 0.36, cy - h * 0.1), (cx - s * 0.27, cy - h * 0.5), (cx + s * 0.27, cy - h * 0.5),
                     (cx + s * 0.36, cy - h * 0.1)])
    wheels = [rounded(cx - s * 0.44, cy + h * 0.3, cx - s * 0.26, cy + h * 0.62, s * 0.05),
              rounded(cx + s * 0.26, cy + h * 0.3, cx + s * 0.44, cy + h * 0.62, s * 0.05)]
    glass = polygon([(cx - s * 0.29, cy - h * 0.14), (cx - s * 0.22, cy - h * 0.42), (cx + s * 0.22, cy - h * 0.42),
                     (cx + s * 0.29, cy - h * 0.14)])
    lamps = [circle(cx - s * 0.34, cy + h * 0.14, s * 0.07), circle(cx + s * 0.34, cy + h * 0.14, s * 0.07)]
    grille = rounded(cx - s * 0.16, cy + h * 0.1, cx + s * 0.16, cy + h * 0.2, s * 0.03)
    return either(body, cabin, *wheels), glass, either(*lamps, grille)


def watermark():
    body, glass, lamps = car_front(50, 50, 52)
    shadow = ellipse(50, 71, 32, 3.5)
    return [(circle(50, 50, 46), (245, 245, 245, 255)), (shadow, PALE), (body, LIGHT), (glass, (245, 245, 245, 255)),
            (lamps, WHITE)]


# ---- Quick-action icons (35 x 35): one colour, the system tints them ----

def teardrop(cx, cy, r, tip_y):
    """A circle drawn out to a point below it, its sides tangent to the circle."""
    d = tip_y - cy
    half = math.asin(min(1.0, r / d))
    side, ty = r * math.cos(half), cy + r * math.sin(half)
    return either(circle(cx, cy, r), polygon([(cx, tip_y), (cx - side, ty), (cx + side, ty)]))


def quick_nearby():
    pin = minus(teardrop(17.5, 12.5, 7, 26.5), circle(17.5, 12.5, 2.8))
    # The ground ring round the pin's point, hidden behind the pin.
    ground = minus(lambda x, y: 1 <= ((x - 17.5) / 12.5) ** 2 + ((y - 26.5) / 4.2) ** 2 <= 1.32,
                   teardrop(17.5, 12.5, 8.6, 28.5))
    return [(either(pin, ground), (51, 51, 51, 255))]


def quick_order():
    board = minus(rounded(7, 5, 28, 31, 2.5), rounded(9, 7.5, 26, 28.5, 1.2))
    clip = rounded(12.5, 3, 22.5, 8.5, 1.5)
    rows = [rounded(12, 13 + 5 * k, 23 if k < 2 else 19, 14.6 + 5 * k, 0.8) for k in range(3)]
    return [(either(board, clip, *rows), (51, 51, 51, 255))]


def quick_search():
    lens = ring(15, 15, 7.2, 9)
    handle = segment(21.5, 21.5, 28.5, 28.5, 3)
    return [(either(lens, handle), (51, 51, 51, 255))]


# ---- Spinners (36 x 36): a bright arc fading round a faint track ----

def spinner(colour, track):
    cx = cy = 18
    r, width, sweep = 14.75, 2.5, 270.0
    head = 180.0  # the arc runs clockwise from its faint tail at the top to its head at the left

    def fading(x, y):
        behind = (head - math.degrees(math.atan2(y - cy, x - cx))) % 360
        return colour[:3] + (round(colour[3] * max(0.0, 1 - behind / sweep)),)
    return [(ring(cx, cy, r - width / 2, r + width / 2), track),
            (band(cx, cy, r, width, head - sweep, head), fading),
            (circle(cx + r * math.cos(math.radians(head)), cy + r * math.sin(math.radians(head)), width / 2), colour)]


# ---- Pull-to-refresh car (30 x 30), five frames: the wheels turn, the road runs back ----

def refresh_frame(k):
    turn = 72 / 5 * k  # five spokes: one spoke's turn over the loop
    body = either(rounded(4, 13, 27, 21, 2.5),
                  polygon([(8, 13.4), (11.5, 8), (20, 8), (24, 13.4)]))
    windows = either(polygon([(10, 13), (12.4, 9.4), (15.4, 9.4), (15.4, 13)]),
                     polygon([(16.6, 13), (16.6, 9.4), (19.6, 9.4), (22.4, 13)]))
    layers = [(body, ORANGE), (windows, WHITE), (circle(26, 15.5, 0.9), (255, 226, 150, 255))]
    for wx in (9.5, 21.5):
        layers.append((circle(wx, 21.5, 3.6), (102, 102, 102, 255)))
        layers.append((circle(wx, 21.5, 1.9), PALE))
        spokes = [segment(wx, 21.5, wx + 3 * math.cos(math.radians(turn + 72 * j)),
                          21.5 + 3 * math.sin(math.radians(turn + 72 * j)), 0.7) for j in range(5)]
        layers.append((either(*spokes), (102, 102, 102, 255)))
    # The road's dashes slide back by a fifth of their period each frame.
    shift = 2.4 * k
    dashes = [rect(x - shift, 26.5, x - shift + 6, 27.3) for x in (2, 14, 26, 38)]
    layers.append((lambda x, y: 0 <= x <= 30 and any(d(x, y) for d in dashes), LIGHT))
    return layers


# ---- Toast marks (20 x 20), white on the dark toast ----

def toast_success():
    return [(ring(10, 10, 8.2, 9.6), WHITE), (line([(6, 10.3), (8.9, 13), (14.2, 7.3)], 1.6), WHITE)]


def toast_error():
    return [(ring(10, 10, 8.2, 9.6), WHITE), (segment(10, 5.6, 10, 11.2, 1.8), WHITE), (circle(10, 14.3, 1.1), WHITE)]


def images():
    """Every image: name -> (width, height in points, layers[, points per unit of the layers])."""
    out = {}
    for name, icon in (("companion", companion_icon), ("message", message_icon), ("of_my", me_icon)):
        out[f"b1_bottom_{name}"] = (25, 25, icon(GREY))
        out[f"b1_bottom_{name}_orange"] = (25, 25, icon(ORANGE))
    share = 44 / 50
    out["share_wechat_friend"] = (44, 44, share_friend(), share)
    out["share_wechat_timeline"] = (44, 44, share_timeline(), share)
    out["share_sina_weibo"] = (44, 44, share_weibo(), share)
    out["b14_checkbox"] = (18, 18, checkbox(False))
    out["b14_checkbox_check"] = (18, 18, checkbox(True))
    out["bg_getting_around_tab_white"] = (98, 33, browser_tab(WHITE))
    out["bg_getting_around_tab_gray"] = (98, 33, browser_tab((242, 242, 242, 255)))
    out["default_waterMark"] = (100, 100, watermark())
    out["icon_3dtouch_nearby"] = (35, 35, quick_nearby())
    out["icon_3dtouch_order"] = (35, 35, quick_order())
    out["icon_3dtouch_search"] = (35, 35, quick_search())
    out["progress_rotate"] = (36, 36, spinner(WHITE, (255, 255, 255, 60)))
    out["progress_bar_roate"] = (36, 36, spinner(ORANGE, PALE))
    for k in range(5):
        out[f"refresh_image_{k + 1}"] = (30, 30, refresh_frame(k))
    out["toast_success"] = (20, 20, toast_success())
    out["toast_error"] = (20, 20, toast_error())
    return out


def main(folder, only=None):
    drawn = {}
    for name, (w, h, layers, *unit) in images().items():
        if only and name not in only:
            continue
        pw, ph = w * SCALE, h * SCALE
        png(f"{folder}/{name}@2x.png", pw, ph, draw(pw, ph, scaled(layers, SCALE * (unit[0] if unit else 1))))
        drawn[name] = (w, h)
    return drawn


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    for name, (w, h) in sorted(main(folder, set(sys.argv[2:])).items()):
        print(f"{name} {w}x{h}")
