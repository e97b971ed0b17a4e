#!/usr/bin/env python3
"""Draws the pictures of the vault main window and its tutorial (plain RGBA
PNGs, with the helpers of draw_images.py):

  res/images/Lockvane/main-dragdrop-blue.png
                               the file list's drag-and-drop hint (150 x 110):
                               a document going down into an open tray
  res/images/Lockvane/main-dragdrop-blueSmall.png
                               the same for the tutorial's row (46 x 39)
  res/images/Lockvane/QJ_vaultBox_DragEnter_small.png
                               the drop box's drag-enter safe for the
                               tutorial's row (46 x 38)
  res/images/Lockvane/loopnone.png
                               the tutorial's bullet (32 x 32)
  res/images/Lockvane/about_button.png
                               the main window's about button (25 x 25)

Run from anywhere: python3 gui/resources/draw_vault_main.py
"""

import os

from draw_images import IMAGES, ORBELI_BLUE, VAULT_BLUE, WHITE, Canvas, circle, either, polygon, ring, \
    rounded_rect, segment, shade, vertical

LOCKVANE = os.path.join(IMAGES, "Lockvane")


def drag_drop(width, height, alpha):
    """A document above an open tray, an arrow from one into the other, in a
    box of width x height (the drawing scales with it)."""
    canvas = Canvas(width, height)
    sx, sy = width / 150.0, height / 110.0
    blue = VAULT_BLUE

    def r(x0, y0, x1, y1, rad):
        return rounded_rect(x0 * sx, y0 * sy, x1 * sx, y1 * sy, rad * min(sx, sy))

    # The document, its corner folded.
    canvas.fill(r(52, 4, 98, 58, 4), shade(blue, 0.55), alpha=alpha)
    canvas.fill(polygon([(86 * sx, 4 * sy), (98 * sx, 16 * sy), (86 * sx, 16 * sy)]), shade(blue, 0.2), alpha=alpha)
    for y in (22, 32, 42):
        canvas.fill(segment(60 * sx, y * sy, 90 * sx, y * sy, 3 * min(sx, sy)), shade(blue, 0.1), alpha=alpha)
    # The arrow down.
    canvas.fill(segment(75 * sx, 50 * sy, 75 * sx, 74 * sy, 7 * min(sx, sy)), shade(ORBELI_BLUE, 0.1), alpha=alpha)
    canvas.fill(polygon([(62 * sx, 70 * sy), (88 * sx, 70 * sy), (75 * sx, 84 * sy)]), shade(ORBELI_BLUE, 0.1),
                alpha=alpha)
    # The tray.
    canvas.fill(either(r(20, 78, 32, 106, 3), r(118, 78, 130, 106, 3), r(20, 94, 130, 106, 3)), blue, alpha=alpha)
    return canvas


def small_safe():
    canvas = Canvas(46, 38)
    canvas.fill(rounded_rect(6, 3, 40, 33, 4), vertical(shade(ORBELI_BLUE, 0.25), shade(ORBELI_BLUE, -0.2), 3, 33))
    canvas.fill(rounded_rect(10, 7, 36, 29, 3), vertical(shade(VAULT_BLUE, 0.15), shade(VAULT_BLUE, -0.15), 7, 29))
    canvas.fill(ring(23, 18, 4.5, 6.5), WHITE)
    canvas.fill(either(rounded_rect(10, 33, 15, 36, 1), rounded_rect(31, 33, 36, 36, 1)), shade(ORBELI_BLUE, -0.4))
    # The halo of something dragged over it.
    canvas.fill(ring(23, 18, 19, 21), (120, 200, 250), alpha=0.6)
    return canvas


def bullet():
    canvas = Canvas(32, 32)
    canvas.fill(circle(16, 16, 11), vertical(shade(VAULT_BLUE, 0.2), shade(ORBELI_BLUE, 0.0), 5, 27))
    canvas.fill(polygon([(13, 10), (21, 16), (13, 22), (13, 19), (17, 16), (13, 13)]), WHITE)
    return canvas


def about_button():
    canvas = Canvas(25, 25)
    canvas.fill(circle(12.5, 12.5, 11.5), ORBELI_BLUE)
    canvas.fill(circle(12.5, 7.5, 1.8), WHITE)
    canvas.fill(rounded_rect(11, 10.5, 14, 19, 1), WHITE)
    return canvas


def main():
    drag_drop(150, 110, 0.35).save(os.path.join(LOCKVANE, "main-dragdrop-blue.png"))
    drag_drop(46, 39, 1.0).save(os.path.join(LOCKVANE, "main-dragdrop-blueSmall.png"))
    small_safe().save(os.path.join(LOCKVANE, "QJ_vaultBox_DragEnter_small.png"))
    bullet().save(os.path.join(LOCKVANE, "loopnone.png"))
    about_button().save(os.path.join(LOCKVANE, "about_button.png"))


if __name__ == "__main__":
    main()
