#!/usr/bin/env python3
"""Writes resources/ui/bitmaps/380.png, the folder trees' fifteen 16 x 16
pictures side by side: drives (fixed, removable, CD-ROM, network, RAM),
closed and open folder, the two editions' design files, a closed and open
book, the two design files with a plus mark, and a second closed and open
book. Transparent where nothing is drawn."""
import os
import struct
import sys
import zlib

W, H, N = 16, 16, 15
pix = [[(0, 0, 0, 0)] * (W * N) for _ in range(H)]

BLACK = (0, 0, 0, 255)
GREY = (128, 128, 128, 255)
LIGHT = (192, 192, 192, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (255, 215, 64, 255)
DARKYELLOW = (176, 132, 16, 255)
GREEN = (0, 160, 0, 255)
BLUE = (32, 64, 208, 255)
RED = (208, 32, 32, 255)
TEAL = (0, 128, 128, 255)


def put(i, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        pix[y][i * W + x] = c


def rect(i, x0, y0, x1, y1, fill, edge=BLACK):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            border = x in (x0, x1) or y in (y0, y1)
            put(i, x, y, edge if border and edge else fill)


def drive(i, light):
    rect(i, 1, 5, 14, 11, LIGHT)
    for x in range(3, 9):
        put(i, x, 9, GREY)
    put(i, 12, 9, light)
    put(i, 11, 9, light)


def folder(i, open_):
    rect(i, 1, 3, 6, 5, YELLOW, DARKYELLOW)
    rect(i, 1, 5, 14, 13, YELLOW, DARKYELLOW)
    if open_:
        for y in range(8, 14):
            for x in range(3 + (13 - y) // 2, 15):
                put(i, x, y, (255, 236, 140, 255))
        for x in range(3, 15):
            put(i, x, 8, DARKYELLOW)


def page(i, mark, plus=False):
    rect(i, 3, 1, 12, 14, WHITE)
    for y in range(4, 12, 2):
        for x in range(5, 11):
            put(i, x, y, mark)
    if plus:
        for d in range(-2, 3):
            put(i, 12 + d, 12, RED)
            put(i, 12, 12 + d, RED)


def book(i, colour, open_):
    if open_:
        rect(i, 1, 4, 7, 13, WHITE, colour)
        rect(i, 8, 4, 14, 13, WHITE, colour)
        for y in range(6, 12, 2):
            for x in (3, 4, 5, 10, 11, 12):
                put(i, x, y, GREY)
    else:
        rect(i, 3, 2, 12, 14, colour)
        for y in range(3, 14):
            put(i, 4, y, BLACK)


drive(0, GREEN)                       # fixed
drive(1, YELLOW)                      # removable
rect(2, 2, 2, 13, 13, LIGHT)          # CD-ROM: a disc in a box
for y in range(4, 12):
    for x in range(4, 12):
        if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 12:
            put(2, x, y, (176, 208, 255, 255))
put(2, 7, 7, BLACK)
drive(3, GREEN)                       # network: a drive on a cable
for y in range(12, 16):
    put(3, 7, y, BLACK)
for x in range(3, 13):
    put(3, x, 15, BLACK)
drive(4, BLUE)                        # RAM
for x in range(2, 14, 2):
    put(4, x, 12, BLACK)
    put(4, x, 13, BLACK)
folder(5, False)
folder(6, True)
page(7, TEAL)
page(8, BLUE)
book(9, BLUE, False)
book(10, BLUE, True)
page(11, TEAL, True)
page(12, BLUE, True)
book(13, RED, False)
book(14, RED, True)


def png(rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W * N, H, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "ui", "bitmaps", "380.png")
with open(out, "wb") as f:
    f.write(png(pix))
