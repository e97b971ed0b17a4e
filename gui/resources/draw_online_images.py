#!/usr/bin/env python3
"""Draws the pictures of the online account views (plain RGBA PNGs, with the
shapes of draw_images.py):

  res/images/fleche-upgrade.png       48 x 48 upward arrow in a disc, the
                                      space bar's buy button (shown 24 x 24)
  res/images/OnlineBackup/online-logo.png
                                      205 x 170 cloud with an upload arrow,
                                      beside the online terms form and in
                                      the vault's online dialog
  res/images/Lockvane/online_globe.png
                                      120 x 120 globe of the vault's online
                                      band and offer
  res/images/Lockvane/online_loop.png 32 x 32 looping arrow before each of
                                      the offer's selling points
  res/images/Lockvane/online_logout.png, online_logout_hover.png
                                      40 x 40 log-out pictogram (a power
                                      sign), plain and under the mouse
  res/images/Lockvane/vault_online.png
                                      50 x 40 vault with a cloud, beside the
                                      vault's online option

Run from anywhere: python3 gui/resources/draw_online_images.py
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_images import (IMAGES, VAULT_BLUE, WHITE, Canvas, circle, either, polygon,  # noqa: E402
                         ring, rounded_rect, segment, shade, vertical)

GREEN = (46, 160, 67)


def upgrade_arrow():
    canvas = Canvas(48, 48)
    canvas.fill(circle(24, 24, 23), vertical(shade(GREEN, 0.25), shade(GREEN, -0.15), 1, 47))
    arrow = either(polygon([(24, 8), (38, 24), (10, 24)]),
                   rounded_rect(18, 22, 30, 39, 2))
    canvas.fill(arrow, WHITE)
    canvas.save(os.path.join(IMAGES, "fleche-upgrade.png"))


def online_logo():
    canvas = Canvas(205, 170)
    cloud = either(circle(72, 92, 34), circle(112, 72, 44), circle(150, 98, 28),
                   rounded_rect(40, 92, 176, 128, 18))
    canvas.fill(cloud, vertical(shade(VAULT_BLUE, 0.35), shade(VAULT_BLUE, -0.2), 28, 128))
    arrow = either(polygon([(108, 58), (132, 86), (84, 86)]), rounded_rect(99, 84, 117, 118, 3))
    canvas.fill(arrow, WHITE)
    canvas.save(os.path.join(IMAGES, "OnlineBackup", "online-logo.png"))


def ellipse_ring(cx, cy, a, b, width):
    """The outline of an ellipse of half-axes a and b, about `width` wide."""

    def inside(x, y):
        if a <= 0:
            return abs(x - cx) <= width / 2.0
        d = math.sqrt(((x - cx) / a) ** 2 + ((y - cy) / b) ** 2)
        return abs(d - 1.0) * min(a, b) <= width / 2.0

    return inside


def both(first, second):
    return lambda x, y: first(x, y) and second(x, y)


def globe():
    canvas = Canvas(120, 120)
    c, r = 60, 56
    canvas.fill(circle(c, c, r), vertical(shade(VAULT_BLUE, 0.3), shade(VAULT_BLUE, -0.35), 4, 116))
    lines = either(ellipse_ring(c, c, 0, r, 2), ellipse_ring(c, c, r * 0.45, r, 2),
                   ellipse_ring(c, c, r * 0.8, r, 2), segment(4, c, 116, c, 2),
                   segment(14, c - 28, 106, c - 28, 2), segment(14, c + 28, 106, c + 28, 2))
    canvas.fill(both(circle(c, c, r - 1), lines), WHITE, alpha=0.55)
    canvas.fill(ring(c, c, r - 2, r), shade(VAULT_BLUE, -0.45))
    canvas.save(os.path.join(IMAGES, "Lockvane", "online_globe.png"))


def loop_arrow():
    canvas = Canvas(32, 32)
    canvas.fill(ring(16, 16, 8, 13, 40, 320), WHITE)
    canvas.fill(polygon([(12, 1), (22, 7), (12, 13)]), WHITE)
    canvas.save(os.path.join(IMAGES, "Lockvane", "online_loop.png"))


def logout(name, colour):
    canvas = Canvas(40, 40)
    canvas.fill(ring(20, 21, 10, 14, 35, 325), colour)
    canvas.fill(segment(20, 6, 20, 20, 4), colour)
    canvas.save(os.path.join(IMAGES, "Lockvane", name))


def vault_online():
    canvas = Canvas(50, 40)
    canvas.fill(rounded_rect(4, 12, 34, 38, 4), vertical(shade(VAULT_BLUE, 0.2), shade(VAULT_BLUE, -0.3), 12, 38))
    canvas.fill(ring(19, 25, 5, 8), WHITE)
    canvas.fill(segment(19, 25, 23, 21, 2.5), WHITE)
    cloud = either(circle(33, 14, 7), circle(41, 11, 8), circle(46, 16, 4), rounded_rect(28, 13, 49, 21, 4))
    canvas.fill(cloud, WHITE)
    canvas.fill(either(circle(33, 14, 5.5), circle(41, 11, 6.5), circle(46, 16, 2.5), rounded_rect(29.5, 14, 47.5, 19.5, 3)),
                shade(VAULT_BLUE, 0.45))
    canvas.save(os.path.join(IMAGES, "Lockvane", "vault_online.png"))


def main():
    upgrade_arrow()
    online_logo()
    globe()
    loop_arrow()
    logout("online_logout.png", shade(VAULT_BLUE, -0.2))
    logout("online_logout_hover.png", (220, 53, 69))
    vault_online()


if __name__ == "__main__":
    main()
