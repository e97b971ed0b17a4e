#!/usr/bin/env python3
"""Draws the pictures of the backup editions' login views (plain RGBA PNGs,
with the helpers of draw_images.py):

  res/images/Lockvane/login-header.png
                               the owner card's header picture (162 x 71):
                               an address tag on the vault's dark band
  res/images/Lockvane/ostrelo_migration.png
                               the former-service notice's picture
                               (205 x 170): the former service's grey cloud
                               handing its files on to the current service's
                               blue cloud

Run from anywhere: python3 gui/resources/draw_login_views.py
"""

import os

from draw_images import (IMAGES, ORBELI_BLUE, VAULT_BLUE, WHITE, Canvas, circle, either, polygon,
                         rounded_rect, segment, shade, vertical)

GREY = (150, 158, 166)


def header():
    canvas = Canvas(162, 71)
    canvas.fill(lambda x, y: True, vertical((74, 88, 108), (52, 62, 78), 0, 71))
    # An address tag on its string.
    canvas.fill(either(segment(40, 14, 58, 22, 2), segment(40, 14, 28, 30, 2)), shade(VAULT_BLUE, 0.3))
    canvas.fill(polygon([(58, 12), (128, 12), (136, 35), (128, 58), (58, 58)]), WHITE)
    canvas.fill(circle(66, 35, 3.5), (74, 88, 108))
    # Its holder and the address lines.
    canvas.fill(circle(86, 28, 6), VAULT_BLUE)
    canvas.fill(rounded_rect(76, 36, 96, 48, 5), VAULT_BLUE)
    for y in (26, 35, 44):
        canvas.fill(segment(102, y, 124, y, 2.4), GREY)
    canvas.save(os.path.join(IMAGES, "Lockvane", "login-header.png"))


def cloud(canvas, cx, cy, scale, colour):
    body = either(circle(cx - 22 * scale, cy + 6 * scale, 16 * scale), circle(cx, cy - 6 * scale, 22 * scale),
                  circle(cx + 22 * scale, cy + 6 * scale, 16 * scale),
                  rounded_rect(cx - 22 * scale, cy + 2 * scale, cx + 22 * scale, cy + 22 * scale, 2))
    canvas.fill(body, vertical(shade(colour, 0.35), shade(colour, -0.15), cy - 28 * scale, cy + 22 * scale))


def document(canvas, x, y, colour):
    canvas.fill(rounded_rect(x, y, x + 18, y + 24, 2), WHITE)
    canvas.fill(rounded_rect(x + 1.5, y + 1.5, x + 16.5, y + 22.5, 1.5), shade(colour, 0.75))
    for line in (8, 13, 18):
        canvas.fill(segment(x + 4, y + line, x + 14, y + line, 1.6), shade(colour, 0.1))


def migration():
    canvas = Canvas(205, 170)
    cloud(canvas, 52, 60, 1.0, GREY)
    cloud(canvas, 150, 112, 1.15, ORBELI_BLUE)
    # The files on their way, along the arrow.
    canvas.fill(segment(72, 96, 112, 118, 6), VAULT_BLUE)
    canvas.fill(polygon([(106, 104), (126, 126), (98, 128)]), VAULT_BLUE)
    document(canvas, 38, 50, GREY)
    document(canvas, 140, 100, ORBELI_BLUE)
    canvas.save(os.path.join(IMAGES, "Lockvane", "ostrelo_migration.png"))


def main():
    header()
    migration()


if __name__ == "__main__":
    main()
