#!/usr/bin/env python3
"""Draws the pictures of the vault's first window (plain RGBA PNGs, with the
helpers of draw_images.py):

  res/images/instal-device-{hd,nw-hd,usb}{,-a,_ml,-abis}.png
                               the install page's drive buttons (72 x 72):
                               normal, checked (a blue ring), low on space
                               (a red badge), checked and low
  res/images/install-bg.png, top-tab-bg.png
                               the drive row's and the table header's bands
  res/images/Lockvane/login_picture.png, setup_picture.png
                               the login and creation pages' illustrations
                               (210 x 150): the vault, and the vault with a
                               plus
  res/images/Lockvane/add_vault{,_hover}.png,
  res/images/Lockvane/delete_vault{,_hover}.png
                               the login page's add and delete buttons (32 x 32)
  res/images/Lockvane/page_close{,_dark}.png
                               the cross of the close control of the window's
                               pages and of its header (24 x 24): white, and the
                               header's slate for the install page's light top
  res/images/Lockvane/page_back.png
                               the creation page's Back control's arrow (16 x 16)

Run from anywhere: python3 gui/resources/draw_vault_pages.py
"""

import os

from draw_images import (IMAGES, VAULT_BLUE, WHITE, Canvas, circle, either, polygon, ring, rounded_rect,
                         segment, shade, vertical)

RED = (220, 53, 69)
GREY = (150, 158, 166)
SIZE = 72


def band(name, width, height, top, bottom):
    canvas = Canvas(width, height)
    canvas.fill(lambda x, y: True, vertical(top, bottom, 0, height))
    canvas.save(os.path.join(IMAGES, name))


def hard_drive(canvas, colour):
    canvas.fill(rounded_rect(10, 20, 62, 56, 6), vertical(shade(colour, 0.35), shade(colour, -0.2), 20, 56))
    canvas.fill(rounded_rect(14, 24, 58, 44, 3), shade(colour, 0.55))
    canvas.fill(circle(36, 34, 8), shade(colour, 0.2))
    canvas.fill(circle(36, 34, 2), shade(colour, -0.3))
    canvas.fill(circle(54, 50, 2.2), (120, 220, 120))


def network_drive(canvas, colour):
    canvas.fill(rounded_rect(10, 12, 62, 44, 6), vertical(shade(colour, 0.35), shade(colour, -0.2), 12, 44))
    canvas.fill(rounded_rect(14, 16, 58, 32, 3), shade(colour, 0.55))
    canvas.fill(circle(54, 38, 2.2), (120, 220, 120))
    # The cable to the network.
    canvas.fill(either(segment(36, 44, 36, 56, 3), segment(18, 58, 54, 58, 3)), shade(colour, -0.25))
    for x in (18, 36, 54):
        canvas.fill(circle(x, 58, 4.2), shade(colour, 0.1))


def usb_stick(canvas, colour):
    metal = (190, 196, 204)
    canvas.fill(rounded_rect(27, 6, 45, 22, 2), vertical(shade(metal, 0.3), metal, 6, 22))
    canvas.fill(either(rounded_rect(30.5, 10, 34.5, 14, 0.5), rounded_rect(37.5, 10, 41.5, 14, 0.5)), (90, 98, 106))
    canvas.fill(rounded_rect(22, 21, 50, 66, 6), vertical(shade(colour, 0.35), shade(colour, -0.15), 21, 66))
    canvas.fill(circle(36, 54, 4), shade(colour, 0.6))


def device(name, draw, checked, low):
    canvas = Canvas(SIZE, SIZE)
    if checked:
        canvas.fill(ring(36, 36, 31, 35), VAULT_BLUE)
        canvas.fill(circle(36, 36, 31), VAULT_BLUE, alpha=0.18)
    draw(canvas, VAULT_BLUE if checked else GREY)
    if low:
        canvas.fill(circle(56, 56, 12), WHITE)
        canvas.fill(circle(56, 56, 10), RED)
        canvas.fill(either(segment(56, 49.5, 56, 57.5, 3.2), circle(56, 62, 1.9)), WHITE)
    canvas.save(os.path.join(IMAGES, name))


def vault(canvas, x0, y0, colour):
    """A safe of 110 x 110 with its top left corner at x0, y0."""
    canvas.fill(rounded_rect(x0, y0, x0 + 110, y0 + 110, 10), vertical(shade(colour, 0.25), shade(colour, -0.25),
                                                                        y0, y0 + 110))
    canvas.fill(rounded_rect(x0 + 9, y0 + 9, x0 + 101, y0 + 101, 6), shade(colour, 0.5))
    cx, cy = x0 + 55, y0 + 55
    canvas.fill(ring(cx, cy, 20, 26), shade(colour, -0.2))
    canvas.fill(circle(cx, cy, 6), shade(colour, -0.2))
    for a, b in ((0, -1), (1, 0), (0, 1), (-1, 0)):
        canvas.fill(segment(cx + a * 8, cy + b * 8, cx + a * 19, cy + b * 19, 4), shade(colour, -0.2))
    canvas.fill(either(rounded_rect(x0 + 14, y0 + 108, x0 + 30, y0 + 116, 2),
                       rounded_rect(x0 + 80, y0 + 108, x0 + 96, y0 + 116, 2)), shade(colour, -0.35))


def illustration(name, plus):
    canvas = Canvas(210, 150)
    vault(canvas, 50, 14, VAULT_BLUE)
    if plus:
        canvas.fill(circle(160, 118, 22), WHITE)
        canvas.fill(circle(160, 118, 19), (76, 175, 80))
        canvas.fill(either(segment(160, 107, 160, 129, 5), segment(149, 118, 171, 118, 5)), WHITE)
    else:
        # A key beside the door.
        gold = (236, 180, 60)
        canvas.fill(ring(162, 112, 6, 12), gold)
        canvas.fill(either(segment(172, 112, 198, 112, 5), segment(190, 112, 190, 121, 4),
                           segment(197, 112, 197, 119, 4)), gold)
    canvas.save(os.path.join(IMAGES, "Lockvane", name))


def small_button(name, colour, minus):
    canvas = Canvas(32, 32)
    canvas.fill(circle(16, 16, 14.5), vertical(shade(colour, 0.3), shade(colour, -0.15), 1, 31))
    bar = segment(9, 16, 23, 16, 4)
    canvas.fill(bar if minus else either(bar, segment(16, 9, 16, 23, 4)), WHITE)
    canvas.save(os.path.join(IMAGES, "Lockvane", name))


def page_close(name, colour):
    canvas = Canvas(24, 24)
    canvas.fill(either(segment(4.5, 4.5, 19.5, 19.5, 3), segment(19.5, 4.5, 4.5, 19.5, 3)), colour)
    canvas.save(os.path.join(IMAGES, "Lockvane", name))


def page_back():
    canvas = Canvas(16, 16)
    canvas.fill(either(segment(10.5, 3, 5, 8, 2.4), segment(5, 8, 10.5, 13, 2.4)), WHITE)
    canvas.save(os.path.join(IMAGES, "Lockvane", "page_back.png"))


def controls():
    page_close("page_close.png", WHITE)
    page_close("page_close_dark.png", (60, 72, 88))
    page_back()


def main():
    for stem, draw in (("hd", hard_drive), ("nw-hd", network_drive), ("usb", usb_stick)):
        device("instal-device-%s.png" % stem, draw, False, False)
        device("instal-device-%s-a.png" % stem, draw, True, False)
        device("instal-device-%s_ml.png" % stem, draw, False, True)
        device("instal-device-%s-abis.png" % stem, draw, True, True)
    band("install-bg.png", 4, 170, (58, 58, 58), (34, 34, 34))
    band("top-tab-bg.png", 4, 32, (92, 92, 92), (64, 64, 64))
    illustration("login_picture.png", False)
    illustration("setup_picture.png", True)
    small_button("add_vault.png", (76, 175, 80), False)
    small_button("add_vault_hover.png", shade((76, 175, 80), 0.25), False)
    small_button("delete_vault.png", RED, True)
    small_button("delete_vault_hover.png", shade(RED, 0.25), True)
    controls()


if __name__ == "__main__":
    main()
