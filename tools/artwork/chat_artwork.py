#!/usr/bin/env python3
"""Draws the chat's stretchable artwork into resources/images (@2x):

- the text bubbles: "bg_message_white" (received, tail on the left at the top) and
  "bg_message_gray" (own, tail on the right), 30 x 44 points;
- the input bar's send button, "bg_graysend_76" and its pressed form, 38 x 30 points;
- the card bubbles "bg_chat_bubble_left" and "bg_chat_bubble_right", 30 x 44 points, white
  with the tail at the top;
- the send-state icons, 36 x 36 points with the mark centred: "icon_message_failure" (a red
  disc with "!"), "icon_read" and "icon_deliver" (grey and green ticks);
- the notice list's pieces: "customservice" (an orange disc, 40 x 40 points), the text
  notice's bubble "bg_message_other" and the image notice's card "bj_white" (24 x 24, also
  the feedback history's bubble, which stretches it with caps of 10 and 11); the private
  notice icon "icon_message_bell" (30 x 30) and the empty list's "icon_message_blank_bell"
  (80 x 80), a white bell on an orange or a light grey disc;
- the input bar's emoji and location buttons, the emoji keyboard's delete key, the chat's
  profile button (a figure) and the messages tab's four row icons (white marks on discs);
- the other stretchable frames and buttons of the chat, plain rounded rectangles sized to
  hold their cap insets;
- the fate ball, 60 x 60 points: ten frames "fate_ball_1".."fate_ball_10" (a pink ball whose
  highlight turns round), the static "ios_fate_ball_static" and its translucent form; the
  pop-up's figure frames "ios_figure_1".."ios_figure_12" (54 x 40, a waving figure) and its
  close button "icon_ball_close" (and pressed), 32 x 32;
- the quick-reply editor's add icon "icon_add_common_language", 16 x 16 (an orange plus).

Plain Python (zlib only):
    tools/artwork/chat_artwork.py resources/images
"""

import os
import struct
import sys
import zlib

SCALE = 2
SUPERSAMPLE = 3


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def render(width, height, paint):
    rows = []
    n = SUPERSAMPLE * SUPERSAMPLE
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    c = paint((px + (sx + 0.5) / SUPERSAMPLE) / SCALE, (py + (sy + 0.5) / SUPERSAMPLE) / SCALE)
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


def in_round_rect(x, y, left, top, right, bottom, r):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + r), right - r)
    cy = min(max(y, top + r), bottom - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_triangle(x, y, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = side((x, y), a, b), side((x, y), b, c), side((x, y), c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def bubble(width, height, fill, border, tail_left):
    body_left, body_right = (6, width) if tail_left else (0, width - 6)

    def inside(x, y, inset):
        if in_round_rect(x, y, body_left + inset, inset, body_right - inset, height - inset, 8 - inset):
            return True
        if tail_left:
            return in_triangle(x, y, (inset * 1.5, 16), (body_left + inset + 0.5, 11 + inset), (body_left + inset + 0.5, 22 - inset))
        return in_triangle(x, y, (width - inset * 1.5, 16), (body_right - inset - 0.5, 11 + inset), (body_right - inset - 0.5, 22 - inset))

    def paint(x, y):
        if inside(x, y, 1):
            return fill
        if inside(x, y, 0):
            return border
        return None
    return paint


def frame(width, height, fill, border, radius):
    def paint(x, y):
        if in_round_rect(x, y, 1, 1, width - 1, height - 1, max(radius - 1, 0)):
            return fill
        if in_round_rect(x, y, 0, 0, width, height, radius):
            return border
        return None
    return paint


def disc_mark(side, fill, mark):
    c = side / 2

    def paint(x, y):
        if (x - c) ** 2 + (y - c) ** 2 > 81:
            return None
        if mark == "bang":
            if in_round_rect(x, y, c - 1.2, c - 5.5, c + 1.2, c + 1.5, 1.2) or (x - c) ** 2 + (y - c - 4.2) ** 2 <= 1.6:
                return (255, 255, 255, 255)
        else:
            # a tick: two strokes meeting at (c - 1, c + 3)
            def near(ax, ay, bx, by):
                dx, dy = bx - ax, by - ay
                t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
                return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= 1.4
            if near(c - 4.5, c, c - 1, c + 3.5) or near(c - 1, c + 3.5, c + 5, c - 3.5):
                return (255, 255, 255, 255)
        return fill
    return paint


def glyph_disc(side, fill, glyph):
    """A disc of the side with a white glyph; glyph(x, y, c) says where the glyph is."""
    c = side / 2

    def paint(x, y):
        if (x - c) ** 2 + (y - c) ** 2 > c * c:
            return None
        return (255, 255, 255, 255) if glyph(x, y, c) else fill
    return paint


def near_segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= width * width


def ring(x, y, cx, cy, r, width):
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    return abs(d - r) <= width / 2


def emoji_face(side, colour):
    c = side / 2

    def paint(x, y):
        if ring(x, y, c, c, c - 2, 1.6):
            return colour
        if (x - c + 3.5) ** 2 + (y - c + 2.5) ** 2 <= 2.2 or (x - c - 3.5) ** 2 + (y - c + 2.5) ** 2 <= 2.2:
            return colour
        if y > c + 1 and ring(x, y, c, c, 6, 1.4):
            return colour
        return None
    return paint


def location_pin(side, colour):
    c = side / 2

    def paint(x, y):
        head = (x - c) ** 2 + (y - c + 3) ** 2
        if head <= 3.2 ** 2:
            return None
        if head <= 8 ** 2 or in_triangle(x, y, (c - 6.5, c + 1), (c + 6.5, c + 1), (c, c + 12)):
            return colour
        return None
    return paint


def delete_key(width, height, colour):
    def paint(x, y):
        cx, cy = width / 2 + 2, height / 2
        if near_segment(x, y, cx - 3.5, cy - 3.5, cx + 3.5, cy + 3.5, 1.0) or near_segment(x, y, cx - 3.5, cy + 3.5, cx + 3.5, cy - 3.5, 1.0):
            return None
        if in_round_rect(x, y, 9, 3, width - 3, height - 3, 3) or in_triangle(x, y, (2, height / 2), (10, 3), (10, height - 3)):
            return colour
        return None
    return paint


def person(side, colour):
    c = side / 2

    def paint(x, y):
        if (x - c) ** 2 + (y - c + 4) ** 2 <= 4.2 ** 2:
            return colour
        if y >= c + 2 and (x - c) ** 2 + (y - side) ** 2 <= (c - 1.5) ** 2:
            return colour
        return None
    return paint


def friends_glyph(x, y, c):
    return (x - c + 4) ** 2 + (y - c + 3) ** 2 <= 16 or (x - c - 5) ** 2 + (y - c + 1) ** 2 <= 9 or (y > c + 3 and y < c + 10 and abs(x - c) < 11)


def broadcast_glyph(x, y, c):
    return in_triangle(x, y, (c - 9, c), (c + 5, c - 9), (c + 5, c + 9)) or ring(x, y, c + 5, c, 7, 1.6) and x > c + 8


def activity_glyph(x, y, c):
    return abs(x - c) + abs(y - c) <= 9


def notice_glyph(x, y, c):
    return in_round_rect(x, y, c - 8, c - 9, c + 8, c + 7, 3) or (x - c) ** 2 + (y - c - 9) ** 2 <= 5


def bell_glyph(x, y, c):
    """A bell scaled to the disc: a dome widening to its brim, and the clapper below."""
    k = c / 20
    top, brim = c - 9 * k, c + 5 * k
    if (x - c) ** 2 + (y - (c - 4 * k)) ** 2 <= (5 * k) ** 2:
        return True
    if c - 4 * k <= y <= brim and abs(x - c) <= 5 * k + (y - (c - 4 * k)) / (9 * k) * 4 * k:
        return True
    if brim <= y <= brim + 2 * k and abs(x - c) <= 10 * k:
        return True
    return (x - c) ** 2 + (y - (brim + 4 * k)) ** 2 <= (2.2 * k) ** 2 or (y < top + k and abs(x - c) <= k and y >= top - k)


WHITE = (255, 255, 255, 255)
GRAY_EDGE = (214, 214, 214, 255)
OWN = (158, 234, 106, 255)
OWN_EDGE = (132, 205, 86, 255)
ORANGE = (255, 140, 40, 255)

ART = {
    "bg_message_white": (30, 44, bubble(30, 44, WHITE, GRAY_EDGE, True)),
    "bg_message_gray": (30, 44, bubble(30, 44, OWN, OWN_EDGE, False)),
    "bg_graysend_76": (38, 30, frame(38, 30, (245, 245, 245, 255), (190, 190, 190, 255), 5)),
    "bg_graysend_76_press": (38, 30, frame(38, 30, (220, 220, 220, 255), (170, 170, 170, 255), 5)),
    "btn_invite": (40, 30, frame(40, 30, ORANGE, ORANGE, 6)),
    "btn_invite_pressed": (40, 30, frame(40, 30, (225, 115, 20, 255), (225, 115, 20, 255), 6)),
    "btu_orange": (20, 20, frame(20, 20, ORANGE, ORANGE, 5)),
    "btu_orange_preesed": (20, 20, frame(20, 20, (225, 115, 20, 255), (225, 115, 20, 255), 5)),
    "btu_orange_50": (10, 10, frame(10, 10, (255, 197, 147, 255), (255, 197, 147, 255), 3)),
    "button_frame": (40, 40, frame(40, 40, WHITE, GRAY_EDGE, 5)),
    "button_frame_pressed": (44, 44, frame(44, 44, (235, 235, 235, 255), GRAY_EDGE, 5)),
    "bg_input_white": (44, 34, frame(44, 34, WHITE, GRAY_EDGE, 5)),
    "bg_gray_ca": (10, 10, frame(10, 10, (202, 202, 202, 255), (202, 202, 202, 255), 3)),
    "bg_messagetop_gray": (16, 16, frame(16, 16, (240, 240, 240, 255), GRAY_EDGE, 4)),
    "bg_messagetop_orange": (16, 16, frame(16, 16, (255, 244, 232, 255), ORANGE, 4)),
    "bg_talk_name_blue": (16, 16, frame(16, 16, (74, 144, 226, 255), (74, 144, 226, 255), 7)),
    "bg_talk_name_green": (16, 16, frame(16, 16, (80, 190, 100, 255), (80, 190, 100, 255), 7)),
    "bg_talk_white_d6": (16, 16, frame(16, 16, WHITE, GRAY_EDGE, 5)),
    "bg_talk_order": (16, 52, frame(16, 52, WHITE, GRAY_EDGE, 5)),
    "bg_chat_bubble_left": (30, 44, bubble(30, 44, WHITE, GRAY_EDGE, True)),
    "bg_chat_bubble_right": (30, 44, bubble(30, 44, WHITE, GRAY_EDGE, False)),
    "icon_message_failure": (36, 36, disc_mark(36, (230, 67, 64, 255), "bang")),
    "icon_read": (36, 36, disc_mark(36, (170, 170, 170, 255), "tick")),
    "icon_deliver": (36, 36, disc_mark(36, (80, 190, 100, 255), "tick")),
    "customservice": (40, 40, frame(40, 40, ORANGE, ORANGE, 20)),
    "bg_message_other": (20, 20, frame(20, 20, WHITE, GRAY_EDGE, 6)),
    "icon_message_bell": (30, 30, glyph_disc(30, ORANGE, bell_glyph)),
    "icon_message_blank_bell": (80, 80, glyph_disc(80, (226, 226, 226, 255), bell_glyph)),
    "bj_white": (24, 24, frame(24, 24, WHITE, (232, 232, 232, 255), 4)),
    "icon_im_emoji": (30, 30, emoji_face(30, (120, 120, 120, 255))),
    "icon_im_sendlocation": (30, 30, location_pin(30, ORANGE)),
    "icon_face_del": (34, 24, delete_key(34, 24, (150, 150, 150, 255))),
    "icon_face_del_press": (34, 24, delete_key(34, 24, (100, 100, 100, 255))),
    "icon_personal_homepage": (22, 22, person(22, (163, 162, 161, 255))),
    "icon_personal_homepage_press": (22, 22, person(22, (110, 110, 110, 255))),
    "icon_good_friends": (40, 40, glyph_disc(40, (80, 190, 100, 255), friends_glyph)),
    "icon_broadcast": (40, 40, glyph_disc(40, (74, 144, 226, 255), broadcast_glyph)),
    "icon_activity": (40, 40, glyph_disc(40, ORANGE, activity_glyph)),
    "icon_notice": (40, 40, glyph_disc(40, (150, 110, 220, 255), notice_glyph)),
}


FATE_PINK = (255, 105, 140, 255)


def fate_ball(side, fill, highlight_angle, alpha=255):
    import math
    c = side / 2
    hx = c + math.cos(highlight_angle) * c * 0.45
    hy = c + math.sin(highlight_angle) * c * 0.45

    def paint(x, y):
        if (x - c) ** 2 + (y - c) ** 2 > (c - 1) ** 2:
            return None
        if (x - hx) ** 2 + (y - hy) ** 2 <= (c * 0.22) ** 2:
            return (255, 235, 242, alpha)
        return (fill[0], fill[1], fill[2], alpha)
    return paint


def waving_figure(width, height, phase):
    import math
    arm = math.sin(phase) * 5

    def paint(x, y):
        cx = width / 2
        if (x - cx) ** 2 + (y - 9) ** 2 <= 36:
            return ORANGE
        if near_segment(x, y, cx, 15, cx, 28, 2.2) or near_segment(x, y, cx, 28, cx - 6, 38, 2) or \
                near_segment(x, y, cx, 28, cx + 6, 38, 2):
            return ORANGE
        if near_segment(x, y, cx, 19, cx - 10, 24, 1.8) or near_segment(x, y, cx, 19, cx + 11, 12 + arm, 1.8):
            return ORANGE
        return None
    return paint


def close_cross(side, fill):
    c = side / 2

    def paint(x, y):
        if (x - c) ** 2 + (y - c) ** 2 > (c - 1) ** 2:
            return None
        if near_segment(x, y, c - 6, c - 6, c + 6, c + 6, 1.5) or near_segment(x, y, c - 6, c + 6, c + 6, c - 6, 1.5):
            return (255, 255, 255, 255)
        return fill
    return paint


def add_plus(side, fill):
    c = side / 2

    def paint(x, y):
        if abs(x - c) <= 1 and abs(y - c) <= c - 2 or abs(y - c) <= 1 and abs(x - c) <= c - 2:
            return fill
        return None
    return paint


for _i in range(1, 11):
    ART["fate_ball_%d" % _i] = (60, 60, fate_ball(60, FATE_PINK, _i * 0.628))
ART["ios_fate_ball_static"] = (60, 60, fate_ball(60, FATE_PINK, 3.93))
ART["ios_fate_ball_static_translucent"] = (60, 60, fate_ball(60, FATE_PINK, 3.93, 150))
for _i in range(1, 13):
    ART["ios_figure_%d" % _i] = (54, 40, waving_figure(54, 40, _i * 0.52))
ART["icon_ball_close"] = (32, 32, close_cross(32, (90, 90, 90, 220)))
ART["icon_ball_close_press"] = (32, 32, close_cross(32, (50, 50, 50, 240)))
ART["icon_add_common_language"] = (16, 16, add_plus(16, ORANGE))


def plus_tile(side, fill, border, glyph_paint, glyph_side):
    """The more panel's button face: a rounded tile with a glyph in its middle."""
    tile = frame(side, side, fill, border, 8)
    offset = (side - glyph_side) / 2

    def paint(x, y):
        mark = glyph_paint(x - offset, y - offset)
        return mark if mark else tile(x, y)
    return paint


def speech_bubble(side, colour):
    c = side / 2

    def paint(x, y):
        if in_round_rect(x, y, c - 9, c - 7, c + 9, c + 5, 4) or in_triangle(x, y, (c - 5, c + 4), (c + 1, c + 4), (c - 6, c + 10)):
            if abs(y - (c - 1)) <= 0.8 and abs(x - c) <= 5:
                return None
            return colour
        return None
    return paint


for _suffix, _fill in (("", (255, 255, 255, 255)), ("_press", (232, 232, 232, 255))):
    ART["icon_plus_position" + _suffix] = (55, 55, plus_tile(55, _fill, (214, 214, 214, 255), location_pin(30, ORANGE), 30))
    ART["icon_plus_language" + _suffix] = (55, 55, plus_tile(55, _fill, (214, 214, 214, 255), speech_bubble(30, ORANGE), 30))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    only = set(sys.argv[2:])
    for name, (w, h, paint) in ART.items():
        if only and name not in only:
            continue
        png(os.path.join(out, name + "@2x.png"), w * SCALE, h * SCALE, render(w * SCALE, h * SCALE, paint))


if __name__ == "__main__":
    main()
