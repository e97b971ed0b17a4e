#!/usr/bin/env python3
"""Draws the pictures of the tray menu, the notification pop-ups and the
progress window (plain RGBA PNGs, with the shapes of draw_images.py):

  res/images/Backup/combo-box-*.png   16 x 16 menu icons (about, update,
                                      FAQ, exit, profile, online, drive, video)
  res/images/sharing/social-btn.png   16 x 16 share icon
  res/images/Backup/main-backup-btn.png, main-restore-btn.png
                                      32 x 32 backup and restore commands,
                                      and their *_glow.png highlights
  res/images/notif/notif-check.png, notif-fail.png
                                      30 x 30 pictures of a pop-up's kind
  res/images/notif/notif-close.png    15 x 15 close button of a pop-up
  res/images/Backup/presync.png       102 x 110 picture beside the progress
                                      window's preparing spinner

Run from anywhere: python3 gui/resources/draw_tray_images.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_images import (IMAGES, ORBELI_BLUE, WHITE, Canvas, circle, either, polygon, ring,  # noqa: E402
                         rounded_rect, segment, shade, vertical)

GREY = (96, 104, 112)
GREEN = (46, 160, 67)
RED = (220, 53, 69)


def menu_icon(name, shapes, colour=ORBELI_BLUE, folder="Backup"):
    canvas = Canvas(16, 16)
    for shape, fill in shapes:
        canvas.fill(shape, fill if fill else colour)
    canvas.save(os.path.join(IMAGES, folder, name))


def menu_icons():
    disc = circle(8, 8, 7.5)
    menu_icon("combo-box-about.png", [(disc, None), (either(circle(8, 4.6, 1.3), segment(8, 7.4, 8, 12, 2.2)), WHITE)])
    menu_icon("combo-box-upload.png",
              [(disc, None), (either(polygon([(4, 8), (8, 3.5), (12, 8)]), segment(8, 7, 8, 12.5, 2.4)), WHITE)])
    menu_icon("combo-box-faq.png",
              [(disc, None),
               (either(ring(8, 6, 1.8, 3.4, 270, 150), segment(8.8, 8.6, 8, 10, 1.6), circle(8, 12.3, 1.1)), WHITE)])
    menu_icon("combo-box-exit.png",
              [(rounded_rect(1.5, 1.5, 9.5, 14.5, 1.5), GREY), (rounded_rect(3, 3, 8, 13, 0.8), WHITE),
               (either(segment(6, 8, 13, 8, 2), polygon([(11, 4.5), (15, 8), (11, 11.5)])), RED)])
    menu_icon("combo-box-profile.png",
              [(circle(8, 5, 3.2), None), (lambda x, y: y >= 9 and ((x - 8) / 6.2) ** 2 + ((y - 15.5) / 6.2) ** 2 <= 1, None)])
    menu_icon("combo-box-online.png",
              [(either(circle(5.5, 9.5, 3.5), circle(9.5, 7, 4.3), circle(12.3, 10, 3.2),
                       rounded_rect(3, 9, 14, 13.5, 2)), None)])
    menu_icon("combo-box-drive.png",
              [(rounded_rect(1, 4, 15, 12, 2), GREY), (rounded_rect(2, 5, 14, 11, 1.2), shade(GREY, 0.6)),
               (circle(12, 8, 1.2), GREEN)])
    menu_icon("combo-box-video.png",
              [(rounded_rect(1, 2.5, 15, 13.5, 2), None), (polygon([(6, 5), (11.5, 8), (6, 11)]), WHITE)])
    menu_icon("social-btn.png",
              [(either(segment(4, 8, 12, 4, 1.4), segment(4, 8, 12, 12, 1.4)), GREY),
               (either(circle(4, 8, 2.6), circle(12, 4, 2.6), circle(12, 12, 2.6)), None)], folder="sharing")


def command_button(name, arrow_up, glow=False):
    canvas = Canvas(32, 32)
    if glow:
        canvas.fill(circle(16, 16, 16), shade(ORBELI_BLUE, 0.7), alpha=0.6)
    blue = shade(ORBELI_BLUE, 0.25) if glow else ORBELI_BLUE
    canvas.fill(circle(16, 16, 15 if not glow else 14), vertical(shade(blue, 0.3), shade(blue, -0.15), 1, 31))
    if arrow_up:
        arrow = either(polygon([(8, 15), (16, 6), (24, 15)]), segment(16, 13, 16, 24, 4.4))
    else:
        arrow = either(polygon([(8, 17), (16, 26), (24, 17)]), segment(16, 8, 16, 19, 4.4))
    canvas.fill(arrow, WHITE)
    canvas.save(os.path.join(IMAGES, "Backup", name))


def notification_pictures():
    for name, colour, mark in (
            ("notif-check.png", GREEN, either(segment(8.5, 15.5, 13, 20, 3.2), segment(13, 20, 21.5, 10.5, 3.2))),
            ("notif-fail.png", RED, either(segment(10, 10, 20, 20, 3.2), segment(20, 10, 10, 20, 3.2)))):
        canvas = Canvas(30, 30)
        canvas.fill(circle(15, 15, 13), vertical(shade(colour, 0.25), shade(colour, -0.15), 2, 28))
        canvas.fill(mark, WHITE)
        canvas.save(os.path.join(IMAGES, "notif", name))
    close = Canvas(15, 15)
    close.fill(circle(7.5, 7.5, 6.5), (255, 255, 255), alpha=0.25)
    close.fill(either(segment(4.8, 4.8, 10.2, 10.2, 1.8), segment(10.2, 4.8, 4.8, 10.2, 1.8)), WHITE)
    close.save(os.path.join(IMAGES, "notif", "notif-close.png"))


def presync_picture():
    # Pages on their way into a backup drive.
    canvas = Canvas(102, 110)
    for i, (x, y) in enumerate(((14, 18), (30, 12), (46, 20))):
        canvas.fill(rounded_rect(x, y, x + 24, y + 30, 2), shade(GREY, 0.45))
        canvas.fill(rounded_rect(x + 1, y + 1, x + 23, y + 29, 1.5), WHITE)
        for line in range(4):
            canvas.fill(rounded_rect(x + 4, y + 7 + line * 5, x + 20, y + 8.5 + line * 5, 0.7),
                        shade(ORBELI_BLUE, 0.5))
    canvas.fill(either(segment(51, 56, 51, 66, 4), polygon([(43, 64), (51, 73), (59, 64)])), ORBELI_BLUE)
    canvas.fill(rounded_rect(16, 76, 86, 98, 5), vertical(shade(GREY, 0.2), shade(GREY, -0.2), 76, 98))
    canvas.fill(rounded_rect(19, 79, 83, 95, 3.5), vertical(shade(GREY, 0.7), shade(GREY, 0.45), 79, 95))
    canvas.fill(circle(76, 87, 2.4), GREEN)
    canvas.save(os.path.join(IMAGES, "Backup", "presync.png"))


def main():
    menu_icons()
    command_button("main-backup-btn.png", True)
    command_button("main-restore-btn.png", False)
    command_button("main-backup-btn_glow.png", True, glow=True)
    command_button("main-restore-btn_glow.png", False, glow=True)
    notification_pictures()
    presync_picture()


if __name__ == "__main__":
    main()
