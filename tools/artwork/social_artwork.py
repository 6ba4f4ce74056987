#!/usr/bin/env python3
"""Draws the companion feed's pictures: the scenario's photos (landscapes of sky, hills, water
and a sun, one palette each) with their thumbnails of 240 px, and the topic pictures, as
baseline JPEGs into tools/simserver/social/photos; the feed banners as PNGs into
tools/simserver/web/images; the feed's icons (the floating publish button, the picture behind
the login prompt) into resources/images.

Plain Python (zlib only; the JPEG writer below is a baseline one with the standard tables), so
the pictures can be drawn again anywhere:
    tools/artwork/social_artwork.py            # from the repository's root
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_artwork import png, render  # noqa: E402

ORANGE = (255, 139, 15)
WHITE = (255, 255, 255)

# ---- Baseline JPEG (4:4:4, quality 85) -----------------------------------------------------

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21,
          28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
          47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29,
          51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120,
          101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99,
            99, 99, 99, 99] + [99] * 32
# Standard Huffman tables: code counts by length, then the symbols.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738"
    "393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5"
    "a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a3536"
    "3738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999a"
    "a2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def scaled(table, quality):
    scale = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, int((q * scale + 50) / 100))) for q in table]


def huffman_codes(spec):
    counts, symbols = spec
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


SCALE = [1 / math.sqrt(2) if u == 0 else 1.0 for u in range(8)]


def fdct(block):
    """The 8 x 8 forward DCT, rows then columns."""
    rows = []
    for y in range(8):
        row = block[y * 8:(y + 1) * 8]
        rows.append([0.5 * SCALE[u] * sum(row[x] * COS[u][x] for x in range(8)) for u in range(8)])
    out = [0.0] * 64
    for u in range(8):
        column = [rows[y][u] for y in range(8)]
        for v in range(8):
            out[v * 8 + u] = 0.5 * SCALE[v] * sum(column[y] * COS[v][y] for y in range(8))
    return out


class BitWriter:
    def __init__(self):
        self.data = bytearray()
        self.acc = 0
        self.bits = 0

    def write(self, code, length):
        self.acc = (self.acc << length) | code
        self.bits += length
        while self.bits >= 8:
            byte = (self.acc >> (self.bits - 8)) & 0xFF
            self.data.append(byte)
            if byte == 0xFF:
                self.data.append(0)
            self.bits -= 8
        self.acc &= (1 << self.bits) - 1

    def flush(self):
        if self.bits:
            self.write((1 << (8 - self.bits)) - 1, 8 - self.bits)


def magnitude(value):
    size = abs(value).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def jpeg(path, width, height, rgb, quality=85):
    """Writes rows of (r, g, b) tuples as a baseline JPEG."""
    lq, cq = scaled(LUMA_Q, quality), scaled(CHROMA_Q, quality)
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    writer = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            planes = [[], [], []]
            for y in range(8):
                for x in range(8):
                    r, g, b = rgb[min(by + y, height - 1)][min(bx + x, width - 1)]
                    planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
                    planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
                    planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
            for c in range(3):
                table = lq if c == 0 else cq
                coefficients = fdct(planes[c])
                q = [int(round(coefficients[ZIGZAG[k]] / table[ZIGZAG[k]])) for k in range(64)]
                which = 0 if c == 0 else 1
                diff = q[0] - previous[c]
                previous[c] = q[0]
                size, bits = magnitude(diff)
                writer.write(*dc[which][size])
                if size:
                    writer.write(bits, size)
                run = 0
                for k in range(1, 64):
                    if q[k] == 0:
                        run += 1
                        continue
                    while run > 15:
                        writer.write(*ac[which][0xF0])
                        run -= 16
                    size, bits = magnitude(q[k])
                    writer.write(*ac[which][(run << 4) | size])
                    writer.write(bits, size)
                    run = 0
                if run:
                    writer.write(*ac[which][0x00])
    writer.flush()

    def segment(marker, body):
        return struct.pack(">HH", marker, len(body) + 2) + body

    out = bytearray(b"\xff\xd8")
    out += segment(0xFFE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += segment(0xFFDB, b"\x00" + bytes(lq[ZIGZAG[k]] for k in range(64)))
    out += segment(0xFFDB, b"\x01" + bytes(cq[ZIGZAG[k]] for k in range(64)))
    out += segment(0xFFC0, struct.pack(">BHHB", 8, height, width, 3) + b"\x01\x11\x00\x02\x11\x01\x03\x11\x01")
    for cls_id, spec in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        out += segment(0xFFC4, bytes([cls_id]) + bytes(spec[0]) + bytes(spec[1]))
    out += segment(0xFFDA, b"\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00")
    out += writer.data + b"\xff\xd9"
    with open(path, "wb") as f:
        f.write(out)


# ---- Pictures ------------------------------------------------------------------------------

PALETTES = [
    ((126, 192, 238), (70, 140, 90), (40, 110, 170), (255, 214, 102)),
    ((255, 183, 130), (150, 110, 80), (230, 120, 90), (255, 240, 200)),
    ((170, 210, 250), (110, 160, 70), (90, 170, 200), (255, 250, 230)),
    ((60, 70, 130), (40, 50, 80), (80, 90, 160), (250, 250, 210)),
    ((250, 220, 160), (200, 150, 70), (230, 190, 110), (255, 120, 60)),
    ((190, 230, 220), (60, 130, 110), (120, 200, 190), (255, 255, 255)),
]


def landscape(width, height, number):
    sky, hills, water, sun = PALETTES[number % len(PALETTES)]
    phase = number * 0.9
    sun_x, sun_y, sun_r = width * (0.25 + 0.5 * ((number * 37) % 10) / 10), height * 0.28, height * 0.1
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            horizon = height * (0.55 + 0.08 * math.sin(x / width * 6.3 + phase) + 0.04 * math.sin(x / width * 17 + phase))
            if y > height * 0.78:
                t = (y - height * 0.78) / (height * 0.22)
                colour = tuple(int(c * (1 - 0.3 * t)) for c in water)
            elif y > horizon:
                colour = hills
            elif (x - sun_x) ** 2 + (y - sun_y) ** 2 < sun_r ** 2:
                colour = sun
            else:
                t = y / height
                colour = tuple(int(c * (0.85 + 0.3 * t)) if c * (0.85 + 0.3 * t) < 255 else 255 for c in sky)
            row.append(colour)
        rows.append(row)
    return rows


def shrink(rows, factor):
    """Box-filtered smaller picture."""
    height, width = len(rows) // factor, len(rows[0]) // factor
    out = []
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0, 0, 0]
            for sy in range(factor):
                for sx in range(factor):
                    p = rows[y * factor + sy][x * factor + sx]
                    for k in range(3):
                        acc[k] += p[k]
            row.append(tuple(a // (factor * factor) for a in acc))
        out.append(row)
    return out


def banner(width, height, colour):
    """A flat banner with a road curving to a sun: the feed's header picture."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            road = abs(x - width * (0.5 + 0.25 * math.sin(y / height * 3))) < 6 + 30 * y / height
            sun = (x - width * 0.78) ** 2 + (y - height * 0.35) ** 2 < (height * 0.18) ** 2
            if sun:
                row += [255, 240, 200, 255]
            elif road and y > height * 0.45:
                row += [250, 250, 250, 255]
            else:
                t = y / height
                row += [int(colour[0] * (1 - 0.2 * t)), int(colour[1] * (1 - 0.2 * t)), int(colour[2] * (1 - 0.2 * t)), 255]
        rows.append(row)
    return rows


def release_button(size):
    """The floating publish button: an orange disc with a white pen stroke and plus."""
    r = size / 2
    disc = [(r + (r - 1) * math.cos(a * math.pi / 24), r + (r - 1) * math.sin(a * math.pi / 24)) for a in range(48)]
    orange = render(size, size, [disc], ORANGE)
    bar = size * 0.08
    plus = [[(r - bar, r - size * 0.26), (r + bar, r - size * 0.26), (r + bar, r + size * 0.26), (r - bar, r + size * 0.26)],
            [(r - size * 0.26, r - bar), (r + size * 0.26, r - bar), (r + size * 0.26, r + bar), (r - size * 0.26, r + bar)]]
    white = render(size, size, plus, WHITE)
    return [[white[y][i] if white[y][i + 3 - i % 4] else orange[y][i] for i in range(size * 4)] for y in range(size)]


def praise(size, colour):
    """The like mark: a raised thumb over its cuff."""
    k = size / 28
    thumb = [(9 * k, 12 * k), (13 * k, 4 * k), (16 * k, 4 * k), (16.5 * k, 10 * k), (24 * k, 10 * k), (25 * k, 12.5 * k),
             (22 * k, 24 * k), (9 * k, 24 * k)]
    cuff = [(3 * k, 12 * k), (7.5 * k, 12 * k), (7.5 * k, 24 * k), (3 * k, 24 * k)]
    return render(size, size, [thumb, cuff], colour)


def message(size, colour):
    """The reply mark: a speech bubble with its tail at the lower left."""
    k = size / 28
    bubble = [(3 * k, 5 * k), (25 * k, 5 * k), (25 * k, 19 * k), (12 * k, 19 * k), (6 * k, 24 * k), (7 * k, 19 * k), (3 * k, 19 * k)]
    return render(size, size, [bubble], colour)


def topic_placeholder(size):
    """A topic without its picture: a pale orange disc with a white "#"."""
    r = size / 2
    disc = [(r + (r - 1) * math.cos(a * math.pi / 24), r + (r - 1) * math.sin(a * math.pi / 24)) for a in range(48)]
    pale = render(size, size, [disc], (255, 196, 140))
    k = size / 46
    marks = [[(15 * k, 18 * k), (32 * k, 18 * k), (32 * k, 21 * k), (15 * k, 21 * k)],
             [(14 * k, 26 * k), (31 * k, 26 * k), (31 * k, 29 * k), (14 * k, 29 * k)],
             [(19 * k, 12 * k), (22 * k, 12 * k), (20 * k, 35 * k), (17 * k, 35 * k)],
             [(27 * k, 12 * k), (30 * k, 12 * k), (28 * k, 35 * k), (25 * k, 35 * k)]]
    white = render(size, size, marks, WHITE)
    return [[white[y][i] if white[y][i + 3 - i % 4] else pale[y][i] for i in range(size * 4)] for y in range(size)]


def unregistered(width, height):
    """The picture behind the login prompt: a pale sky with two people walking to hills."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            horizon = height * (0.62 + 0.05 * math.sin(x / width * 5))
            if y > horizon:
                row += [236, 226, 210, 255]
            else:
                t = y / height
                row += [int(255 - 20 * t), int(246 - 30 * t), int(235 - 40 * t), 255]
        rows.append(row)
    for cx in (width * 0.44, width * 0.56):
        for y in range(int(height * 0.5), int(height * 0.66)):
            for x in range(int(cx - 6), int(cx + 6)):
                rows[y][x * 4:x * 4 + 4] = list(ORANGE) + [255]
        for y in range(int(height * 0.44), int(height * 0.5)):
            for x in range(int(cx - 8), int(cx + 8)):
                if (x - cx) ** 2 + (y - height * 0.47) ** 2 < 64:
                    rows[y][x * 4:x * 4 + 4] = list(ORANGE) + [255]
    return rows


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    photos = os.path.join(root, "tools", "simserver", "social", "photos")
    os.makedirs(photos, exist_ok=True)
    for n in range(1, 13):
        big = landscape(480, 360, n)
        jpeg(os.path.join(photos, "photo_%02d.jpg" % n), 480, 360, big)
        jpeg(os.path.join(photos, "photo_%02d_thumb.jpg" % n), 240, 180, shrink(big, 2))
    for n in range(1, 4):
        jpeg(os.path.join(photos, "topic_%d.jpg" % n), 160, 160, shrink(landscape(320, 320, n + 6), 2))
    web = os.path.join(root, "tools", "simserver", "web", "images")
    # The feeds show their banner as wide as the screen and two thirds as high.
    png(os.path.join(web, "post_banner_city.png"), 750, 500, banner(750, 500, (255, 159, 60)))
    png(os.path.join(web, "post_banner_nearby.png"), 750, 500, banner(750, 500, (90, 170, 220)))
    images = os.path.join(root, "resources", "images")
    png(os.path.join(images, "icon_companion_release@2x.png"), 80, 80, release_button(80))
    png(os.path.join(images, "icon_companion_praise@2x.png"), 28, 28, praise(28, (132, 132, 132)))
    png(os.path.join(images, "icon_companion_praise_red@2x.png"), 28, 28, praise(28, (238, 72, 60)))
    png(os.path.join(images, "icon_companion_message@2x.png"), 28, 28, message(28, (132, 132, 132)))
    png(os.path.join(images, "icon_companion_unregistered_registration@2x.png"), 750, 1100, unregistered(750, 1100))
    png(os.path.join(images, "icon_subject_default_graph_circular@2x.png"), 92, 92, topic_placeholder(92))


if __name__ == "__main__":
    main()
