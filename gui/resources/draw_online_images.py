#!/usr/bin/env python3
"""Draws the pictures of the online account views (plain RGBA PNGs, with the
shapes of draw_images.py):

  res/images/fleche-upgrade.png       48 x 48 upward arrow in a disc, the
                                      space bar's buy button (shown 24 x 24)
  res/images/OnlineBackup/online-logo.png
                                      205 x 170 cloud with an upload arrow,
                                      beside the online terms form

Run from anywhere: python3 gui/resources/draw_online_images.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_images import (IMAGES, VAULT_BLUE, WHITE, Canvas, circle, either, polygon,  # noqa: E402
                         rounded_rect, shade, vertical)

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


def main():
    upgrade_arrow()
    online_logo()


if __name__ == "__main__":
    main()
