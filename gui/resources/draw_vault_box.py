#!/usr/bin/env python3
"""Draws the pictures of the vault's floating drop box (plain RGBA PNGs, with
the helpers of draw_images.py):

  res/images/Lockvane/QJ_vaultBox_nonClose.png, QJ_vaultBox_DragEnter.png,
  QJ_vaultBox_DropEvent.png    the box's three states (205 x 205, the rest
                               transparent): the closed safe; the safe open
                               in a halo while something is dragged over it;
                               the open safe with an arrow going in while
                               the copy runs. The same three lie in
                               Lockvane/Brellon/ for the shipped edition.
  res/images/Lockvane/quiteButton.png
                               the box's close button (27 x 27)
  res/images/ok.png            the success mark (32 x 32)

Run from anywhere: python3 gui/resources/draw_vault_box.py
"""

import os

from draw_images import IMAGES, ORBELI_BLUE, VAULT_BLUE, WHITE, Canvas, circle, either, polygon, ring, rounded_rect, \
    segment, shade, vertical

SIZE = 205
GREEN = (46, 160, 67)
RED = (200, 60, 60)
INSIDE = (28, 52, 78)


def safe_body(canvas):
    canvas.fill(rounded_rect(38, 46, 168, 166, 12), (0, 0, 0), alpha=0.18)  # shadow
    canvas.fill(rounded_rect(34, 40, 164, 160, 12), vertical(shade(ORBELI_BLUE, 0.25), shade(ORBELI_BLUE, -0.2), 40, 160))
    # The feet.
    canvas.fill(either(rounded_rect(46, 158, 66, 168, 3), rounded_rect(132, 158, 152, 168, 3)), shade(ORBELI_BLUE, -0.4))


def closed_door(canvas):
    canvas.fill(rounded_rect(46, 52, 152, 148, 8), vertical(shade(VAULT_BLUE, 0.15), shade(VAULT_BLUE, -0.15), 52, 148))
    canvas.fill(ring(99, 100, 20, 26), WHITE)
    canvas.fill(circle(99, 100, 17), shade(VAULT_BLUE, 0.45))
    for ax, ay, bx, by in ((99, 84, 99, 116), (83, 100, 115, 100)):
        canvas.fill(segment(ax, ay, bx, by, 5), WHITE)
    canvas.fill(circle(99, 100, 6), shade(ORBELI_BLUE, -0.3))
    # The hinges.
    canvas.fill(either(rounded_rect(42, 64, 50, 80, 2), rounded_rect(42, 120, 50, 136, 2)), shade(ORBELI_BLUE, -0.35))


def open_door(canvas):
    # The dark inside, then the door swung open towards the left.
    canvas.fill(rounded_rect(46, 52, 152, 148, 8), vertical(INSIDE, shade(INSIDE, -0.3), 52, 148))
    canvas.fill(rounded_rect(54, 118, 144, 124, 2), shade(INSIDE, 0.35))  # a shelf
    canvas.fill(polygon([(46, 52), (20, 40), (20, 160), (46, 148)]),
                vertical(shade(VAULT_BLUE, 0.2), shade(VAULT_BLUE, -0.2), 40, 160))
    canvas.fill(circle(30, 100, 7), WHITE)


def halo(canvas):
    canvas.fill(rounded_rect(10, 18, 190, 184, 30), VAULT_BLUE, alpha=0.22)
    canvas.fill(rounded_rect(20, 28, 180, 176, 22), VAULT_BLUE, alpha=0.18)


def arrow_in(canvas):
    canvas.fill(either(rounded_rect(88, 60, 110, 92, 3), polygon([(74, 90), (124, 90), (99, 116)])), WHITE)


def state(name, painters):
    canvas = Canvas(SIZE, SIZE)
    for paint in painters:
        paint(canvas)
    for folder in ("Lockvane", os.path.join("Lockvane", "Brellon")):
        canvas.save(os.path.join(IMAGES, folder, name))


def close_button():
    canvas = Canvas(27, 27)
    canvas.fill(circle(13.5, 13.5, 12.5), vertical(shade(RED, 0.2), shade(RED, -0.2), 1, 26))
    canvas.fill(ring(13.5, 13.5, 11.5, 12.5), WHITE, alpha=0.8)
    canvas.fill(either(segment(9, 9, 18, 18, 3), segment(18, 9, 9, 18, 3)), WHITE)
    canvas.save(os.path.join(IMAGES, "Lockvane", "quiteButton.png"))


def success_mark():
    canvas = Canvas(32, 32)
    canvas.fill(circle(16, 16, 15), vertical(shade(GREEN, 0.2), shade(GREEN, -0.15), 1, 31))
    canvas.fill(either(segment(9, 16.5, 14, 21.5, 4), segment(14, 21.5, 23.5, 10.5, 4)), WHITE)
    canvas.save(os.path.join(IMAGES, "ok.png"))


if __name__ == "__main__":
    state("QJ_vaultBox_nonClose.png", [safe_body, closed_door])
    state("QJ_vaultBox_DragEnter.png", [halo, safe_body, open_door])
    state("QJ_vaultBox_DropEvent.png", [safe_body, open_door, arrow_in])
    close_button()
    success_mark()
