#!/usr/bin/env python3
"""Draws Zanso's pictures and writes them as BMP, CUR and ICO files into pictures/.

Run it from anywhere; it needs only the standard library:

    python3 resources/draw_pictures.py

The output is kept in the repository, so a build never runs this script.

The 44 chips are floor-plan pieces seen from above. Each is a white 16 x 16 floor square.
A wall along an edge is a two-pixel black line with a two-pixel light grey band on its outer
side. Where walls of neighbouring squares meet at a corner that this square's own walls leave
open, a 4 x 4 post closes the gap: black, with the light grey band in its outermost 2 x 2.

    chip  1- 4  one wall: top, right, bottom, left
    chip  5- 8  corner: top+left, top+right, bottom+right, bottom+left
    chip  9-10  corridor: top+bottom (runs across), left+right (runs up and down)
    chip 11-14  dead end, open at: bottom, left, top, right
    chip 15     closed cell, all four walls
    chip 16-27  one wall with posts in its two free corners: for each wall of chips 1-4 in
                turn, the post in the first free corner (clockwise from the wall), the post
                in the second, then both
    chip 28-31  corner with the post in the free opposite corner, for chips 5-8 in turn
    chip 32-35  no wall, one post: top-left, top-right, bottom-right, bottom-left
    chip 36-39  no wall, two posts along one edge: top, right, bottom, left
    chip 40-43  no wall, three posts, leaving free: top-left, top-right, bottom-right,
                bottom-left
    chip 44     plain floor, no walls and no posts

Chips 1 to 40, chip 43 and the eraser are 8-bit pictures with a colour table; chips 41, 42
and 44 are 4-bit, as the program's picture table names them (bitmaps 150, 151 and 149).
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
LIGHT_GREY = (192, 192, 192)
GRID = (100, 100, 0)

# The 16 colours of 4-bit pictures, in the usual VGA order.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# 8-bit pictures: the 16 colours above, the grid colour, then a grey ramp to fill 256 entries.
PALETTE256 = VGA16 + [GRID] + [(g, g, g) for g in (int(i * 255 / 238) for i in range(239))]

TOP, RIGHT, BOTTOM, LEFT = "T", "R", "B", "L"
# Corners, each with the two edges that meet there.
CORNERS = {"TL": (TOP, LEFT), "TR": (TOP, RIGHT), "BR": (BOTTOM, RIGHT), "BL": (BOTTOM, LEFT)}
CLOCKWISE = ["TL", "TR", "BR", "BL"]


def chip_variants():
    """Returns the 44 chips as (walls, posts) pairs, chip 1 first (see the table above)."""
    singles = [TOP, RIGHT, BOTTOM, LEFT]
    corners = [(TOP, LEFT), (TOP, RIGHT), (BOTTOM, RIGHT), (BOTTOM, LEFT)]
    chips = [({w}, set()) for w in singles]
    chips += [(set(c), set()) for c in corners]
    chips += [({TOP, BOTTOM}, set()), ({LEFT, RIGHT}, set())]
    chips += [(set(singles) - {open_side}, set()) for open_side in (BOTTOM, LEFT, TOP, RIGHT)]
    chips.append((set(singles), set()))
    for w in singles:
        free = free_corners({w})
        chips += [({w}, {free[0]}), ({w}, {free[1]}), ({w}, set(free))]
    for c in corners:
        chips.append((set(c), set(free_corners(set(c)))))
    chips += [(set(), {c}) for c in CLOCKWISE]
    chips += [(set(), set(pair)) for pair in (("TL", "TR"), ("TR", "BR"), ("BR", "BL"), ("BL", "TL"))]
    chips += [(set(), set(CLOCKWISE) - {c}) for c in CLOCKWISE]
    chips.append((set(), set()))
    assert len(chips) == 44
    return chips


def free_corners(walls):
    """The corners that none of the walls touch, in clockwise order from the top left."""
    return [c for c in CLOCKWISE if not (set(CORNERS[c]) & walls)]


def draw_chip(walls, posts):
    """A 16 x 16 chip as rows of RGB triples, top row first."""
    px = [[WHITE] * 16 for _ in range(16)]

    def depth(edge, x, y):
        # Distance of a pixel from the given edge, 0 for the outermost row or column.
        return {TOP: y, BOTTOM: 15 - y, LEFT: x, RIGHT: 15 - x}[edge]

    for y in range(16):
        for x in range(16):
            bands = [depth(e, x, y) for e in walls if depth(e, x, y) < 4]
            if bands:
                # Where two walls of this square overlap, the grey band on the outside wins,
                # so the band runs round the outer corner.
                px[y][x] = LIGHT_GREY if min(bands) < 2 else BLACK
    for corner in posts:
        a, b = CORNERS[corner]
        for y in range(16):
            for x in range(16):
                da, db = depth(a, x, y), depth(b, x, y)
                if da < 4 and db < 4:
                    px[y][x] = LIGHT_GREY if da < 2 and db < 2 else BLACK
    return px


def draw_eraser():
    """The look of an empty cell: light grey with a one-pixel border in the grid colour."""
    return [[GRID if x in (0, 15) or y in (0, 15) else LIGHT_GREY for x in range(16)] for y in range(16)]


def nearest(colour, palette):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def index_pixels(px, palette):
    table = {}
    rows = []
    for row in px:
        out = []
        for c in row:
            if c not in table:
                i = nearest(c, palette)
                if palette[i] != c:
                    raise ValueError(f"colour {c} is not in the palette")
                table[c] = i
            out.append(table[c])
        rows.append(out)
    return rows


def pack_rows(indices, bits):
    """Packs palette indices or RGB rows bottom-up, each row padded to four bytes."""
    data = bytearray()
    for row in reversed(indices):
        line = bytearray()
        if bits == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        elif bits == 8:
            line += bytes(row)
        elif bits == 4:
            for k in range(0, len(row), 2):
                hi = row[k]
                lo = row[k + 1] if k + 1 < len(row) else 0
                line.append((hi << 4) | lo)
        elif bits == 1:
            for k in range(0, len(row), 8):
                byte = 0
                for j, v in enumerate(row[k:k + 8]):
                    byte |= (v & 1) << (7 - j)
                line.append(byte)
        while len(line) % 4:
            line.append(0)
        data += line
    return bytes(data)


def info_header(width, height, bits, image_size):
    # 3780 pixels per metre is 96 dots per inch.
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 3780, 3780, 0, 0)


def colour_table(palette):
    return b"".join(bytes((b, g, r, 0)) for r, g, b in palette)


def bmp_file(px, bits):
    palette = PALETTE256 if bits == 8 else VGA16
    pixels = pack_rows(index_pixels(px, palette), bits)
    table = colour_table(palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info_header(len(px[0]), len(px), bits, len(pixels)) + table + pixels


def icon_image(px, mask, bits):
    """One image of an icon or cursor file: header, colours, XOR bitmap, AND mask."""
    width, height = len(px[0]), len(px)
    if bits == 24:
        table = b""
        xor = pack_rows([[c if not m else BLACK for c, m in zip(row, mrow)] for row, mrow in zip(px, mask)], 24)
    else:
        table = colour_table(VGA16)
        rows = [[VGA16[nearest(c, VGA16)] if not m else BLACK for c, m in zip(row, mrow)]
                for row, mrow in zip(px, mask)]
        xor = pack_rows(index_pixels(rows, VGA16), 4)
    andmask = pack_rows(mask, 1)
    # The height counts the XOR bitmap and the AND mask together.
    return info_header(width, height * 2, bits, len(xor) + len(andmask)) + table + xor + andmask


def icon_file(kind, images):
    """kind 1 is an icon, 2 a cursor; images are (width, height, bits, hotspot, data)."""
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for width, height, bits, hotspot, data in images:
        colours = 16 if bits == 4 else 0
        if kind == 1:
            planes, bitcount = 1, bits
        else:
            planes, bitcount = hotspot
        out += struct.pack("<BBBBHHII", width % 256, height % 256, colours, 0, planes, bitcount,
                           len(data), offset + len(body))
        body += data
    return out + body


def draw_pencil():
    """The pen of draw mode, 32 x 32: a pencil lying from lower left to upper right, its
    point at (8, 27)."""
    tip = (8, 27)
    size = 32
    px = [[BLACK] * size for _ in range(size)]
    mask = [[1] * size for _ in range(size)]
    ux, uy = 1 / math.sqrt(2), -1 / math.sqrt(2)  # along the pencil, away from the tip
    vx, vy = 1 / math.sqrt(2), 1 / math.sqrt(2)   # across it
    length, half = 25.5, 3.6
    for y in range(size):
        for x in range(size):
            dx, dy = x - tip[0], y - tip[1]
            u = dx * ux + dy * uy
            v = dx * vx + dy * vy
            if u < -0.5 or u > length + 1:
                continue
            width = half * min(1.0, max(u, 0) / 7) if u < 7 else half
            if abs(v) > width + 1.0:
                continue
            mask[y][x] = 0
            if abs(v) > width or u > length:
                px[y][x] = BLACK  # the outline
            elif u < 2.5:
                px[y][x] = (64, 64, 64)  # the lead
            elif u < 7:
                px[y][x] = (230, 190, 140)  # the sharpened wood
            elif u < 20:
                px[y][x] = (255, 255, 0) if v < 1.2 else (192, 160, 0)
            elif u < 22:
                px[y][x] = LIGHT_GREY  # the metal band
            else:
                px[y][x] = (255, 128, 128)  # the rubber
    px[tip[1]][tip[0]] = BLACK
    mask[tip[1]][tip[0]] = 0
    return px, mask


def draw_jug():
    """The jug of fill mode, 32 x 32: a round-bellied jug with a handle on the right and a
    spout on the upper left whose mouth is at (4, 15)."""
    size = 32
    px = [[BLACK] * size for _ in range(size)]
    mask = [[1] * size for _ in range(size)]
    body = (18.0, 21.0, 8.5, 8.0)  # centre and radii of the belly
    blue = (0, 0, 255)
    light = (0, 255, 255)

    def put(x, y, colour):
        if 0 <= x < size and 0 <= y < size:
            px[y][x] = colour
            mask[y][x] = 0

    def inside_body(x, y, grow=0.0):
        cx, cy, rx, ry = body
        return ((x - cx) / (rx + grow)) ** 2 + ((y - cy) / (ry + grow)) ** 2 <= 1.0

    def inside_neck(x, y, grow=0):
        return 13 - grow <= x <= 23 + grow and 9 - grow <= y <= 14

    def inside_spout(x, y, grow=0.0):
        # A tapering band from the belly's upper left to the mouth at (4, 15).
        ax, ay, bx, by = 12.0, 18.0, 5.0, 15.0
        t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)
        if t < 0 or t > 1:
            return False
        qx, qy = ax + t * (bx - ax), ay + t * (by - ay)
        return math.hypot(x - qx, y - qy) <= 2.8 - 1.6 * t + grow

    def on_handle(x, y):
        d = math.hypot(x - 26.0, y - 19.0)
        return 3.0 <= d <= 5.5 and x >= 26

    for y in range(size):
        for x in range(size):
            if inside_body(x, y) or inside_neck(x, y) or inside_spout(x, y):
                put(x, y, light if (x < 15 and y < 20 and inside_body(x, y)) else blue)
            elif inside_body(x, y, 1.0) or inside_neck(x, y, 1) or inside_spout(x, y, 1.0):
                put(x, y, BLACK)
            elif on_handle(x, y):
                put(x, y, BLACK)
    # The rim of the neck, and the mouth of the spout where the fill pours.
    for x in range(12, 25):
        put(x, 8, BLACK)
    put(4, 15, BLACK)
    return px, mask


def draw_icon():
    """The program icon, 48 x 42: a little map of two rooms joined by a corridor, drawn with
    the chips at half size on empty cells, as the map view shows them."""
    width, height = 48, 42
    cell = 8
    px = [[GRID] * width for _ in range(height)]
    layout = [
        [5, 1, 6, 0, 0, 0],
        [4, 44, 37, 9, 29, 0],
        [8, 3, 7, 0, 10, 0],
        [0, 0, 0, 5, 36, 6],
        [0, 0, 0, 8, 3, 7],
    ]
    chips = chip_variants()
    for row, numbers in enumerate(layout):
        for col, number in enumerate(numbers):
            x0, y0 = col * cell, 1 + row * cell
            if number == 0:
                picture = [[GRID if x == cell - 1 or y == cell - 1 else LIGHT_GREY for x in range(cell)]
                           for y in range(cell)]
            else:
                full = draw_chip(*chips[number - 1])
                picture = [[full[2 * y][2 * x] for x in range(cell)] for y in range(cell)]
            for y in range(cell):
                for x in range(cell):
                    px[y0 + y][x0 + x] = picture[y][x]
    return px


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    four_bit = {41, 42, 44}
    for number, (walls, posts) in enumerate(chip_variants(), start=1):
        write(f"chip{number:02d}.bmp", bmp_file(draw_chip(walls, posts), 4 if number in four_bit else 8))
    write("eraser.bmp", bmp_file(draw_eraser(), 8))
    for name, (px, mask), hotspot in (("pen.cur", draw_pencil(), (8, 27)), ("jug.cur", draw_jug(), (4, 15))):
        images = [(32, 32, bits, hotspot, icon_image(px, mask, bits)) for bits in (24, 4)]
        write(name, icon_file(2, images))
    icon = draw_icon()
    write("app.ico", icon_file(1, [(48, 42, 24, None, icon_image(icon, [[0] * 48 for _ in range(42)], 24))]))


if __name__ == "__main__":
    main()
