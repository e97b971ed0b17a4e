#!/usr/bin/env python3
"""Draws the item-type icons of the item trees (32x32, flat, in the colours
of the file-type icons beside them): mail, contact, note, calendar, bookmark
and the small hard drive of items of other kinds.

    gui/resources/draw_type_icons.py    # rewrites res/images/<name>.png
"""
import os
import struct
import zlib

SIZE = 32
CLEAR = (0, 0, 0, 0)
PAPER = (250, 250, 250, 255)
EDGE = (90, 90, 90, 255)
GREY = (150, 150, 150, 255)
BLUE = (90, 150, 230, 255)
DARK_BLUE = (40, 90, 170, 255)
RED = (200, 40, 90, 255)
YELLOW = (250, 225, 110, 255)
DARK_YELLOW = (200, 165, 40, 255)
GREEN = (60, 190, 90, 255)
STEEL = (185, 190, 200, 255)


class Canvas:
    def __init__(self):
        self.px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def box(self, x0, y0, x1, y1, inside, edge=EDGE):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def disc(self, cx, cy, r, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def polygon(self, points, colour):
        # Even-odd rule at each pixel's centre.
        for y in range(SIZE):
            for x in range(SIZE):
                px, py = x + 0.5, y + 0.5
                inside = False
                for i in range(len(points)):
                    (ax, ay), (bx, by) = points[i], points[i - 1]
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.put(x, y, colour)

    def png(self):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def mail(c):
    c.box(2, 7, 29, 24, PAPER)
    c.line(3, 8, 15, 17, DARK_BLUE)
    c.line(16, 17, 28, 8, DARK_BLUE)
    c.line(3, 23, 12, 15, GREY)
    c.line(28, 23, 19, 15, GREY)


def contact(c):
    c.box(3, 4, 28, 27, PAPER)
    c.disc(16, 12, 4.5, BLUE)
    c.polygon([(8, 24), (9, 20), (12, 18), (20, 18), (23, 20), (24, 24)], BLUE)
    c.line(9, 20, 12, 18, DARK_BLUE)
    c.line(20, 18, 23, 20, DARK_BLUE)


def note(c):
    c.polygon([(4, 3), (28, 3), (28, 21), (21, 28), (4, 28)], YELLOW)
    c.line(4, 3, 28, 3, DARK_YELLOW)
    c.line(4, 3, 4, 28, DARK_YELLOW)
    c.line(28, 3, 28, 21, DARK_YELLOW)
    c.line(4, 28, 21, 28, DARK_YELLOW)
    c.polygon([(21, 28), (21, 21), (28, 21)], DARK_YELLOW)
    for y in (9, 13, 17, 21):
        c.line(8, y, 24 if y < 21 else 18, y, GREY)


def calendar(c):
    c.box(3, 5, 28, 28, PAPER)
    c.fill(4, 6, 27, 11, RED)
    for x in (9, 22):
        c.fill(x, 3, x + 1, 7, EDGE)
    for row in range(3):
        for col in range(4):
            x, y = 7 + col * 5, 15 + row * 4
            c.fill(x, y, x + 2, y + 1, BLUE if (row, col) == (1, 2) else GREY)


def bookmark(c):
    c.polygon([(8, 3), (24, 3), (24, 29), (16, 22), (8, 29)], BLUE)
    c.line(8, 3, 24, 3, DARK_BLUE)
    c.line(8, 3, 8, 28, DARK_BLUE)
    c.line(24, 3, 24, 28, DARK_BLUE)
    c.line(8, 28, 16, 21, DARK_BLUE)
    c.line(16, 21, 24, 28, DARK_BLUE)


def hard_drive_small(c):
    c.box(2, 10, 29, 23, STEEL)
    c.fill(3, 11, 28, 12, PAPER)
    for x in range(5, 19, 3):
        c.fill(x, 16, x + 1, 20, GREY)
    c.fill(23, 17, 26, 19, GREEN)


ICONS = {
    "mail": mail,
    "contact": contact,
    "note": note,
    "calendar": calendar,
    "bookmark": bookmark,
    "hard_drive_small": hard_drive_small,
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "res", "images")
    for name, draw in ICONS.items():
        canvas = Canvas()
        draw(canvas)
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(canvas.png())
