#!/usr/bin/env python3
"""Draws the level pictures of the event log (16x16, flat, antialiased):
a red disc with a white cross (error), an amber triangle with an
exclamation mark (warning) and a blue disc with an "i" (information).

    gui/resources/draw_level_icons.py    # rewrites res/images/icon_<level>.png
"""
import math
import os
import struct
import zlib

SIZE = 16
SAMPLES = 4  # per axis and pixel, for the antialiased edges

RED = (205, 45, 45)
AMBER = (240, 170, 30)
BLUE = (45, 110, 210)
WHITE = (255, 255, 255)
DARK = (60, 45, 10)


def disc(x, y):
    return math.hypot(x - 8.0, y - 8.0) <= 7.4


def triangle(x, y):
    # Apex at the top centre, base along the bottom.
    if y < 1.0 or y > 15.0:
        return False
    half = (y - 1.0) * 7.5 / 14.0
    return abs(x - 8.0) <= half


def cross(x, y):
    u, v = x - 8.0, y - 8.0
    inside = abs(u) <= 3.6 and abs(v) <= 3.6
    return inside and (abs(u - v) <= 1.3 or abs(u + v) <= 1.3)


def exclamation(x, y):
    return abs(x - 8.0) <= 1.0 and (5.0 <= y <= 10.5 or 12.0 <= y <= 13.8)


def letter_i(x, y):
    stem = abs(x - 8.0) <= 1.0 and 7.0 <= y <= 12.5
    dot = math.hypot(x - 8.0, y - 4.6) <= 1.2
    return stem or dot


def draw(shape, fill, mark, ink):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter: none
        for px in range(SIZE):
            covered = marked = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if shape(x, y):
                        covered += 1
                        if mark(x, y):
                            marked += 1
            total = SAMPLES * SAMPLES
            if covered == 0:
                row += bytes((0, 0, 0, 0))
                continue
            share = marked / covered
            colour = [round(f * (1 - share) + i * share) for f, i in zip(fill, ink)]
            row += bytes(colour + [round(255 * covered / total)])
        rows.append(bytes(row))
    return png(b"".join(rows))


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "res", "images")
    pictures = {
        "icon_error.png": draw(disc, RED, cross, WHITE),
        "icon_warning.png": draw(triangle, AMBER, exclamation, DARK),
        "icon_info.png": draw(disc, BLUE, letter_i, WHITE),
    }
    for name, data in pictures.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
