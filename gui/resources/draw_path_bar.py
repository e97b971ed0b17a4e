#!/usr/bin/env python3
"""Draws the vault path bar's folder picture (plain RGBA PNG, with the
helpers of draw_images.py):

  res/images/Lockvane/folder_blue-24.png   a blue folder, 24 x 24

Run from anywhere: python3 gui/resources/draw_path_bar.py
"""

import os

from draw_images import IMAGES, VAULT_BLUE, Canvas, either, rounded_rect, shade, vertical


def folder_blue():
    canvas = Canvas(24, 24)
    # The back with its tab, then the front a shade lighter.
    canvas.fill(either(rounded_rect(2, 5, 11, 10, 1.5), rounded_rect(2, 7, 22, 20, 1.5)), shade(VAULT_BLUE, -0.25))
    canvas.fill(rounded_rect(2, 9, 22, 20, 1.5), vertical(shade(VAULT_BLUE, 0.3), VAULT_BLUE, 9, 20))
    canvas.save(os.path.join(IMAGES, "Lockvane", "folder_blue-24.png"))


if __name__ == "__main__":
    folder_blue()
