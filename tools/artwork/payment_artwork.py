#!/usr/bin/env python3
"""Draws the payment and wallet artwork into resources/images (@2x):

- the pay-way icons (30 x 30 points): the chat app's green bubble, the payment app's blue
  square, the card's orange card, the wallet's red wing;
- the coupon card's background (60 x 105 points, stretched between 25-point caps; white or
  grey-edged, notched at both sides), its corner ribbon (36 x 36) and the empty list's picture;
- the coin sprite sheet (30 x 210 points): 7 frames of a gold coin turning, stacked vertically;
- the cost breakdown's explain mark (12 x 12 points): an orange ring around an "i";
- the bank list's logo placeholder (26 x 26 points): a white house on a light grey tile;
- the history's filter icons (20 x 20 points: a stack, an arrow in, a note out), the menu's
  small down arrow (12 x 12) and the empty history's wallet (120 x 120).

and, for the simulation server's web host, the bank list's logos (26 x 26 points).

Plain Python (zlib only):
    tools/artwork/payment_artwork.py resources/images tools/simserver/web/images
"""

import math
import struct
import sys
import zlib

SUPERSAMPLE = 3


def png(path, width, height, pixels):
    """Writes straight RGBA rows as an 8-bit PNG."""
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def render(width, height, paint):
    """paint(x, y) gives (r, g, b, a) or None at a point; pixels average the samples."""
    rows = []
    n = SUPERSAMPLE * SUPERSAMPLE
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    c = paint(px + (sx + 0.5) / SUPERSAMPLE, py + (sy + 0.5) / SUPERSAMPLE)
                    if c:
                        a = c[3] / 255
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            if acc[3] == 0:
                row += [0, 0, 0, 0]
            else:
                row += [round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(255 * acc[3] / n)]
        rows.append(row)
    return rows


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def wechat(s):
    def paint(x, y):
        if not in_round_rect(x, y, 0, 0, 30 * s, 30 * s, 7 * s):
            return None
        big = ((x - 12.5 * s) / 8.5) ** 2 + ((y - 13 * s) / 7) ** 2 <= s * s
        small = ((x - 19 * s) / 7) ** 2 + ((y - 18 * s) / 5.8) ** 2 <= s * s
        for ex, ey in ((9.5, 11), (15.5, 11), (16.7, 17), (21.3, 17)):
            if (x - ex * s) ** 2 + (y - ey * s) ** 2 <= (1.1 * s) ** 2:
                return (68, 182, 48, 255)
        if big or small:
            return (255, 255, 255, 255)
        return (68, 182, 48, 255)
    return paint


def alipay(s):
    def paint(x, y):
        if not in_round_rect(x, y, 0, 0, 30 * s, 30 * s, 7 * s):
            return None
        # A white "支" stroke sketch: a bar, a stem and a sweep.
        if 7 * s <= x <= 23 * s and 9 * s <= y <= 11 * s:
            return (255, 255, 255, 255)
        if 14 * s <= x <= 16 * s and 5 * s <= y <= 15 * s:
            return (255, 255, 255, 255)
        if 8 * s <= x <= 22 * s and 14 * s <= y <= 16 * s:
            return (255, 255, 255, 255)
        if abs((x - 8 * s) - (y - 16 * s) * 1.1) <= 1.2 * s and 16 * s <= y <= 25 * s:
            return (255, 255, 255, 255)
        if abs((x - 22 * s) + (y - 16 * s) * 1.1) <= 1.2 * s and 16 * s <= y <= 25 * s:
            return (255, 255, 255, 255)
        return (0, 160, 233, 255)
    return paint


def card(s):
    def paint(x, y):
        if not in_round_rect(x, y, 2 * s, 6 * s, 28 * s, 24 * s, 3 * s):
            return None
        if 10 * s <= y <= 13 * s:
            return (120, 70, 10, 255)
        if 6 * s <= x <= 13 * s and 17 * s <= y <= 20 * s:
            return (255, 230, 190, 255)
        return (255, 139, 15, 255)
    return paint


def wing(s):
    def paint(x, y):
        d = math.hypot(x - 15 * s, y - 15 * s)
        if d > 15 * s:
            return None
        # Two white feathers rising to the right.
        for k, lift in enumerate((0, 5)):
            fx, fy = x - (8 + 3 * k) * s, y - (19 - lift) * s
            if -1.5 * s <= fy + fx * 0.55 <= 1.5 * s and 0 <= fx <= (13 - 3 * k) * s:
                return (255, 255, 255, 255)
        return (230, 33, 41, 255)
    return paint


def coupon_background(s, edge):
    w, h, notch = 60 * s, 105 * s, 6 * s

    def paint(x, y):
        if not in_round_rect(x, y, 0, 0, w, h, 4 * s):
            return None
        for nx in (0, w):
            if (x - nx) ** 2 + (y - h / 2) ** 2 <= notch * notch:
                return None
        inner = in_round_rect(x, y, s, s, w - s, h - s, 3 * s)
        for nx in (0, w):
            if (x - nx) ** 2 + (y - h / 2) ** 2 <= (notch + s) ** 2:
                inner = False
        return (255, 255, 255, 255) if inner else edge + (255,)
    return paint


def coupon_label(s, colour):
    def paint(x, y):
        # A corner ribbon across the top-left corner.
        d = x + y
        if 14 * s <= d <= 24 * s:
            return colour + (255,)
        return None
    return paint


def empty_coupon(s):
    def paint(x, y):
        outline = in_round_rect(x, y, 20 * s, 34 * s, 100 * s, 86 * s, 6 * s) and not in_round_rect(
            x, y, 23 * s, 37 * s, 97 * s, 83 * s, 4 * s)
        for nx in (20 * s, 100 * s):
            if (x - nx) ** 2 + (y - 60 * s) ** 2 <= (7 * s) ** 2:
                outline = (x - nx) ** 2 + (y - 60 * s) ** 2 >= (4 * s) ** 2 and outline
        divider = abs(x - 48 * s) <= 1.5 * s and 42 * s <= y <= 78 * s and int(y / (3 * s)) % 2 == 0
        lines = (58 * s <= x <= 88 * s) and (abs(y - 52 * s) <= 1.5 * s or abs(y - 66 * s) <= 1.5 * s)
        return (204, 204, 204, 255) if outline or divider or lines else None
    return paint


def coin_sheet(s):
    frame = 30 * s

    def paint(x, y):
        f = int(y // frame)
        cy = y - f * frame - frame / 2
        cx = x - frame / 2
        turn = abs(math.cos(math.pi * f / 7))
        rx = max(13 * s * turn, 2.5 * s)
        ry = 13 * s
        e = (cx / rx) ** 2 + (cy / ry) ** 2
        if e > 1:
            return None
        if e > 0.72:
            return (214, 140, 0, 255)
        if abs(cx) <= 2 * s * turn + 0.6 * s and abs(cy) <= 6.5 * s:
            return (214, 140, 0, 255)
        return (255, 201, 40, 255)
    return paint


def rule_mark(s):
    orange = (255, 139, 15, 255)
    r = 6 * s

    def paint(x, y):
        d = math.hypot(x - r, y - r)
        if r - 1.2 * s <= d <= r - 0.2 * s:
            return orange
        if abs(x - r) <= 0.6 * s and (3.4 * s <= y <= 9 * s or (y - 2.4 * s) ** 2 + (x - r) ** 2 <= (0.8 * s) ** 2):
            return orange
        return None
    return paint


def house_tile(s):
    grey = (214, 214, 214, 255)
    white = (255, 255, 255, 255)
    size = 26 * s

    def paint(x, y):
        if not in_round_rect(x, y, 0, 0, size, size, 4 * s):
            return None
        u, v = x / s, y / s
        roof = 6 <= v <= 13 and abs(u - 13) <= (v - 6) * 1.0 + 0.5
        body = 12 <= v <= 20 and 8 <= u <= 18 and not (11.5 <= u <= 14.5 and v >= 15)
        return white if roof or body else grey
    return paint


def filter_icon(s, kind):
    orange = (255, 139, 15, 255)

    def paint(x, y):
        u, v = x / s, y / s
        if kind == "all":
            return orange if any(abs(v - row) <= 1 and 3 <= u <= 17 for row in (5, 10, 15)) else None
        if kind == "income":
            ring = 7.2 <= math.hypot(u - 10, v - 10) <= 8.8
            arrow = (abs(u - 10) <= 1 and 5 <= v <= 14) or (9 <= v <= 14.5 and abs(u - 10) <= 14.5 - v and abs(u - 10) >= 13 - v)
            return orange if ring or arrow else None
        note = in_round_rect(u, v, 2, 5, 18, 15, 2) and not in_round_rect(u, v, 3.5, 6.5, 16.5, 13.5, 1)
        dot = math.hypot(u - 10, v - 10) <= 2
        return orange if note or dot else None
    return paint


def tab_arrow(s):
    grey = (102, 102, 102, 255)

    def paint(x, y):
        u, v = x / s, y / s
        return grey if 4 <= v <= 8.5 and abs(u - 6) <= (8.5 - v) * 0.9 else None
    return paint


def blank_wallet(s):
    light = (222, 222, 222, 255)
    lighter = (240, 240, 240, 255)

    def paint(x, y):
        u, v = x / s, y / s
        if in_round_rect(u, v, 74, 52, 100, 72, 6):
            return lighter if math.hypot(u - 84, v - 62) > 4 else light
        if in_round_rect(u, v, 20, 34, 100, 96, 10):
            return light
        if in_round_rect(u, v, 28, 22, 88, 40, 6):
            return lighter
        return None
    return paint


def bank_logo(s, colour):
    size = 26 * s

    def paint(x, y):
        d = math.hypot(x - size / 2, y - size / 2)
        if d > size / 2 - 0.5:
            return None
        if d <= size / 4 and not (abs(x - size / 2) < size / 12 or abs(y - size / 2) < size / 12):
            return (255, 255, 255, 255)
        return colour
    return paint


def main(folder, server_folder=None):
    s = 2
    icons = {"b14_icon_wechat": wechat, "b14_icon_alipay": alipay, "b14_icon_card": card, "icon_wing_cover": wing}
    for name, draw in icons.items():
        png(f"{folder}/{name}@2x.png", 30 * s, 30 * s, render(30 * s, 30 * s, draw(s)))
    png(f"{folder}/b16_bg_coupon@2x.png", 60 * s, 105 * s, render(60 * s, 105 * s, coupon_background(s, (255, 196, 140))))
    png(f"{folder}/b16_bg_coupon_grey@2x.png", 60 * s, 105 * s, render(60 * s, 105 * s, coupon_background(s, (222, 222, 222))))
    png(f"{folder}/b16_bg_coupon_label@2x.png", 36 * s, 36 * s, render(36 * s, 36 * s, coupon_label(s, (255, 139, 15))))
    png(f"{folder}/b16_bg_coupon_label_grey@2x.png", 36 * s, 36 * s, render(36 * s, 36 * s, coupon_label(s, (200, 200, 200))))
    png(f"{folder}/icon_page_coupon@2x.png", 120 * s, 120 * s, render(120 * s, 120 * s, empty_coupon(s)))
    png(f"{folder}/B2_icon_rule@2x.png", 12 * s, 12 * s, render(12 * s, 12 * s, rule_mark(s)))
    png(f"{folder}/icon_home@2x.png", 26 * s, 26 * s, render(26 * s, 26 * s, house_tile(s)))
    for kind, name in (("all", "icon_package_all"), ("income", "icon_package_income"), ("cash", "icon_package_cash")):
        png(f"{folder}/{name}@2x.png", 20 * s, 20 * s, render(20 * s, 20 * s, filter_icon(s, kind)))
    png(f"{folder}/icon_package_tab@2x.png", 12 * s, 12 * s, render(12 * s, 12 * s, tab_arrow(s)))
    png(f"{folder}/icon_wallet_blank@2x.png", 120 * s, 120 * s, render(120 * s, 120 * s, blank_wallet(s)))
    png(f"{folder}/coin@2x.png", 30 * s, 210 * s, render(30 * s, 210 * s, coin_sheet(s)))


    if server_folder:
        for name, colour in (("bank_icbc", (199, 22, 29, 255)), ("bank_ccb", (0, 62, 140, 255)), ("bank_cmb", (206, 17, 38, 255))):
            png(f"{server_folder}/{name}.png", 26 * s, 26 * s, render(26 * s, 26 * s, bank_logo(s, colour)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images", sys.argv[2] if len(sys.argv) > 2 else None)
