#!/usr/bin/env python3
"""Draws the chat's stretchable artwork into resources/images (@2x):

- the text bubbles: "bg_message_white" (received, tail on the left at the top) and
  "bg_message_gray" (own, tail on the right), 30 x 44 points;
- the input bar's send button, "bg_graysend_76" and its pressed form, 38 x 30 points;
- the other stretchable frames and buttons of the chat, plain rounded rectangles sized to
  hold their cap insets.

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
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    for name, (w, h, paint) in ART.items():
        png(os.path.join(out, name + "@2x.png"), w * SCALE, h * SCALE, render(w * SCALE, h * SCALE, paint))


if __name__ == "__main__":
    main()
