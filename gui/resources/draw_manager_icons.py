#!/usr/bin/env python3
"""Draws the manager's tray icons (64 x 64 plain RGBA PNGs, with the helpers
of draw_images.py): a round safe door with a keyhole, its colour telling the
manager's state.

  res/images/Lockvane/Blue_64x64.png    looking for the device
  res/images/Lockvane/Green_64x64.png   the vault program found or launched
  res/images/Lockvane/Red_64x64.png     the device unplugged

Run from anywhere: python3 gui/resources/draw_manager_icons.py
"""

import os

from draw_images import IMAGES, VAULT_BLUE, WHITE, Canvas, circle, polygon, ring, shade, vertical

GREEN = (46, 160, 67)
RED = (205, 52, 60)


def icon(name, colour):
    canvas = Canvas(64, 64)
    canvas.fill(circle(32, 32, 30), vertical(shade(colour, 0.25), shade(colour, -0.25), 2, 62))
    canvas.fill(ring(32, 32, 22, 25), shade(colour, 0.55))
    canvas.fill(circle(32, 27, 7), WHITE)
    canvas.fill(polygon([(28, 29), (36, 29), (39, 45), (25, 45)]), WHITE)
    canvas.save(os.path.join(IMAGES, "Lockvane", name))


def main():
    icon("Blue_64x64.png", VAULT_BLUE)
    icon("Green_64x64.png", GREEN)
    icon("Red_64x64.png", RED)


if __name__ == "__main__":
    main()
