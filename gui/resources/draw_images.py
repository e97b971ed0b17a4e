#!/usr/bin/env python3
"""Draws the program's own frame pictures (plain RGBA PNGs, no dependency
but the standard library):

  res/images/congrats.png, warning.png, error.png, button_info.png
                               the 32 x 32 icons of the frame's header kinds
                               (its drive-error icon is the install page's
                               low USB drive, draw_vault_pages.py)
  res/images/backup-valid.png  the item log's mark of an item done (32 x 32,
                               shown at 20 x 20 beside error.png)
  res/images/progress_background.png, prorgess_reflect.png,
  Backup/progress_arrows.png   the progress window's spinner (80 x 80)
  Lockvane/circle.png          the vault please-wait spinner's arc (53 x 53)
  Lockvane/QJ_wait.png,
  Orbeli/powered_by_orbeli/wait_for_KZB.png
                               the please-wait overlays (420 x 250): room for
                               the text at the top, the ring the vault's
                               spinner turns over in the centre, the Stop
                               button at (330, 205)
  res/images/calendar_button.png
                               the date field's calendar button (18 x 18)

Run from anywhere: python3 gui/resources/draw_images.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "res", "images")
SAMPLES = 4  # per axis, for the edges' antialiasing

VAULT_BLUE = (96, 174, 227)
ORBELI_BLUE = (42, 115, 175)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, inside, colour, box=None, alpha=1.0):
        """Paints `colour` (a tuple, or a function of x, y) where inside(x, y)
        holds, with coverage from SAMPLES x SAMPLES points per pixel."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        step = 1.0 / SAMPLES
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if hits == 0:
                    continue
                a = alpha * hits / (SAMPLES * SAMPLES)
                c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                p = self.pixels[y * self.width + x]
                out_a = a + p[3] * (1 - a)
                for i in range(3):
                    p[i] = (c[i] * a + p[i] * p[3] * (1 - a)) / out_a if out_a > 0 else 0
                p[3] = out_a

    def save(self, path):
        rows = []
        for y in range(self.height):
            row = bytearray([0])
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                row += bytes([int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))])
            rows.append(bytes(row))
        data = zlib.compress(b"".join(rows), 9)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))
        print(path)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, inner, outer, start=None, end=None):
    """A ring, or the part of it from angle `start` to `end` (degrees,
    clockwise from the top)."""

    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if d < inner * inner or d > outer * outer:
            return False
        if start is None:
            return True
        angle = math.degrees(math.atan2(x - cx, cy - y)) % 360
        return (angle - start) % 360 <= (end - start) % 360

    return inside


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside


def segment(ax, ay, bx, by, width):
    """A stroke from a to b with round ends."""

    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2.0) ** 2

    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    return inside


def either(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def vertical(top, bottom, y0, y1):
    def colour(x, y):
        t = min(1.0, max(0.0, (y - y0) / float(y1 - y0)))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3))

    return colour


def shade(c, factor):
    """Lighter (factor > 0, towards white) or darker (factor < 0)."""
    if factor >= 0:
        return tuple(v + (255 - v) * factor for v in c)
    return tuple(v * (1 + factor) for v in c)


def header_icon(name, colour, mark):
    canvas = Canvas(32, 32)
    canvas.fill(circle(16, 16, 15), vertical(shade(colour, 0.25), shade(colour, -0.15), 1, 31))
    canvas.fill(mark, WHITE)
    canvas.save(os.path.join(IMAGES, name))


def warning_icon():
    canvas = Canvas(32, 32)
    amber = (245, 166, 35)
    triangle = either(polygon([(16, 3.5), (29.5, 27.5), (2.5, 27.5)]), segment(16, 3.5, 29.5, 27.5, 3),
                      segment(29.5, 27.5, 2.5, 27.5, 3), segment(2.5, 27.5, 16, 3.5, 3))
    canvas.fill(triangle, vertical(shade(amber, 0.2), shade(amber, -0.1), 2, 30))
    canvas.fill(either(segment(16, 11, 16, 19.5, 3.4), circle(16, 24, 1.9)), WHITE)
    canvas.save(os.path.join(IMAGES, "warning.png"))


def spinner_parts():
    size, c = 80, 40
    background = Canvas(size, size)
    background.fill(circle(c, c, 39), vertical((232, 236, 240), (206, 213, 220), 1, 79))
    background.fill(circle(c, c, 33), vertical((250, 251, 252), (238, 241, 244), 7, 73))
    background.save(os.path.join(IMAGES, "progress_background.png"))

    arrows = Canvas(size, size)
    blue = ORBELI_BLUE
    for start in (20, 200):
        end = start + 130
        arrows.fill(ring(c, c, 22, 29, start, end), vertical(shade(blue, 0.25), shade(blue, -0.1), 10, 70))
        # The head, at the arc's end, pointing on around the circle.
        a = math.radians(end)
        tip = math.radians(end + 22)
        mid_r = 25.5
        base_in = (c + 17 * math.sin(a), c - 17 * math.cos(a))
        base_out = (c + 34 * math.sin(a), c - 34 * math.cos(a))
        point = (c + mid_r * math.sin(tip), c - mid_r * math.cos(tip))
        arrows.fill(polygon([base_in, base_out, point]), shade(blue, 0.05))
    arrows.save(os.path.join(IMAGES, "Backup", "progress_arrows.png"))

    reflect = Canvas(size, size)
    gloss = lambda x, y: ((x - c) / 30.0) ** 2 + ((y - 26) / 17.0) ** 2 <= 1 and circle(c, c, 33)(x, y)
    reflect.fill(gloss, WHITE, alpha=0.35)
    reflect.save(os.path.join(IMAGES, "prorgess_reflect.png"))


def vault_arc():
    canvas = Canvas(53, 53)
    c = 26.5
    # Darker towards the head, so the turn reads as motion.
    def colour(x, y):
        angle = math.degrees(math.atan2(x - c, c - y)) % 360
        return shade(VAULT_BLUE, -0.45 * min(angle, 270) / 270.0)

    canvas.fill(ring(c, c, 15, 22, 0, 270), colour)
    canvas.save(os.path.join(IMAGES, "Lockvane", "circle.png"))


def please_wait(path, brand):
    width, height = 420, 250
    canvas = Canvas(width, height)
    body = rounded_rect(0, 0, width, height, 12)
    canvas.fill(body, shade(brand, 0.35))
    canvas.fill(rounded_rect(1, 1, width - 1, height - 1, 11), vertical(WHITE, (240, 243, 246), 0, height))
    # Accent bars under the top and above the bottom edge.
    canvas.fill(lambda x, y: body(x, y) and (y < 5 or y > height - 5), brand)
    canvas.fill(lambda x, y: 40 <= x <= width - 40 and 76 <= y <= 77, shade(brand, 0.75))
    # The brand's ring in the centre (the vault's spinner turns over it).
    canvas.fill(ring(width / 2.0 + 0.5, height / 2.0 + 0.5, 15, 22), shade(brand, 0.55))
    canvas.save(path)


def calendar_button():
    canvas = Canvas(18, 18)
    canvas.fill(rounded_rect(1, 2.5, 17, 17, 2), shade(VAULT_BLUE, -0.35))
    canvas.fill(rounded_rect(2, 3.5, 16, 16, 1.5), WHITE)
    canvas.fill(lambda x, y: 2 <= x <= 16 and 3.5 <= y <= 7, VAULT_BLUE)
    # The two rings of the binding.
    for cx in (5.5, 12.5):
        canvas.fill(rounded_rect(cx - 1, 1, cx + 1, 5.5, 1), shade(VAULT_BLUE, -0.45))
    # Three rows of days, today's marked.
    for row in range(3):
        for col in range(3):
            x, y = 4 + col * 4, 8.5 + row * 2.5
            colour = (220, 53, 69) if (row, col) == (1, 1) else shade(VAULT_BLUE, -0.2)
            canvas.fill(lambda px, py, x=x, y=y: x <= px <= x + 2 and y <= py <= y + 1.5, colour)
    canvas.save(os.path.join(IMAGES, "calendar_button.png"))


def main():
    header_icon("congrats.png", (76, 175, 80),
                either(segment(9.5, 16.5, 14, 21, 3.2), segment(14, 21, 22.5, 11.5, 3.2)))
    warning_icon()
    header_icon("error.png", (220, 53, 69), either(segment(11, 11, 21, 21, 3.2), segment(21, 11, 11, 21, 3.2)))
    header_icon("backup-valid.png", (46, 160, 67),
                either(segment(9, 16.5, 14, 21.5, 3.6), segment(14, 21.5, 23, 11, 3.6)))
    header_icon("button_info.png", ORBELI_BLUE, either(circle(16, 9.5, 2.1), segment(16, 14.5, 16, 23.5, 3.4)))
    spinner_parts()
    vault_arc()
    please_wait(os.path.join(IMAGES, "Lockvane", "QJ_wait.png"), VAULT_BLUE)
    please_wait(os.path.join(IMAGES, "Orbeli", "powered_by_orbeli", "wait_for_KZB.png"), ORBELI_BLUE)
    calendar_button()


if __name__ == "__main__":
    main()
