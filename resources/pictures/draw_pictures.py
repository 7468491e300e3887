"""Draws the shared pictures of this folder (run it here: python3 draw_pictures.py).

explosion.png  the burst a destroyed component shows, five frames
junction.png   the dot where three or more wire ends meet
crossover.png  where two wires cross without joining, three styles; drawn
               opaque over both wires, so each frame holds both of them
lead*.png      terminal leads of each length, six frames (plain, destroyed
               owner twice, and the same three while editing); drawn turned
               for the top and bottom sides
arrow.png      the current arrow over a lead: none, towards +x, towards -x
indicator.png  voltage bars in the four marker colours, the three logic
               levels and the fixed marker
enddot.png     the free end of a terminal while editing
beam.png       the diverging beam
"""
import math

from pngdraw import BLACK, ORANGE, RED, WHITE, YELLOW, Canvas, strip

LIGHT_GREY = (192, 192, 192)
BLUE = (0, 0, 220)


def explosion():
    frames = []
    for k in range(5):
        c = Canvas(32, 32)
        cx = cy = 15.5
        outer = 5 + 2.5 * k
        inner = outer * 0.55
        spikes = 10
        # A jagged star: alternate outer and inner points, filled.
        pts = []
        for i in range(2 * spikes):
            r = outer if i % 2 == 0 else inner
            a = math.pi * i / spikes + (0.2 if k % 2 else 0.0)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        for y in range(32):
            for x in range(32):
                px, py = x + 0.5, y + 0.5
                inside = False
                j = len(pts) - 1
                for i in range(len(pts)):
                    xi, yi = pts[i]
                    xj, yj = pts[j]
                    if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                        inside = not inside
                    j = i
                if inside:
                    d = math.hypot(px - cx - 0.5, py - cy - 0.5)
                    c.set(x, y, YELLOW if d < inner * 0.6 else ORANGE if d < inner else RED)
        frames.append(c)
    strip(frames).save("explosion.png")


def junction():
    c = Canvas(7, 7)
    c.disc(3, 3, 2.3, BLACK)
    c.save("junction.png")


def crossover():
    # The marker's picture lies with the vertical wire in column 1 and the
    # horizontal wire in row 4; it is drawn opaque, so it shows both.
    frames = []
    # Style 0 (two electrical wires): the vertical wire hops over the
    # horizontal one in a half circle to the right.
    c = Canvas(5, 8)
    c.hline(0, 4, 4, BLACK)
    for x, y in [(1, 0), (1, 1), (2, 1), (3, 2), (4, 3), (4, 5), (3, 6), (2, 7), (1, 7)]:
        c.set(x, y, BLACK)
    frames.append(c)
    # Style 1 (a vertical link): the horizontal wire stops short of it.
    c = Canvas(5, 8)
    c.vline(1, 0, 7, BLACK)
    c.hline(3, 4, 4, BLACK)
    frames.append(c)
    # Style 2 (a horizontal link): the vertical wire stops short of it.
    c = Canvas(5, 8)
    c.hline(0, 4, 4, BLACK)
    c.vline(1, 0, 2, BLACK)
    c.vline(1, 6, 7, BLACK)
    frames.append(c)
    strip(frames).save("crossover.png")


def leads():
    # A lead covers its segment from end to end: one pixel more than the
    # terminal's length.
    for name, length in [("lead.png", 20), ("lead3.png", 12), ("lead4.png", 56), ("lead5.png", 48)]:
        frames = []
        for colour in [BLACK, LIGHT_GREY, LIGHT_GREY, BLACK, LIGHT_GREY, LIGHT_GREY]:
            c = Canvas(length + 1, 1, colour)
            frames.append(c)
        strip(frames).save(name)


def arrow():
    frames = []
    for direction in (0, 1, -1):
        c = Canvas(7, 5)
        c.hline(0, 6, 2, BLACK)  # the lead under the arrow
        if direction:
            tip = 5 if direction > 0 else 1
            for i in range(3):  # a filled head, three columns deep
                x = tip - direction * i
                c.vline(x, 2 - i, 2 + i, RED)
        frames.append(c)
    strip(frames).save("arrow.png")


def indicator():
    colours = [RED, (200, 0, 200), BLUE, (0, 150, 220), (0, 170, 0), ORANGE, RED]
    frames = [Canvas(4, 8, colour) for colour in colours]
    fixed = Canvas(4, 8)
    fixed.rect(0, 0, 3, 7, BLACK)
    frames.append(fixed)
    strip(frames).save("indicator.png")


def end_dot():
    c = Canvas(3, 3)
    c.hline(0, 2, 1, RED)
    c.vline(1, 0, 2, RED)
    c.save("enddot.png")


def beam():
    c = Canvas(64, 32)
    c.disc(5, 15.5, 3.2, ORANGE)
    for dy in (-12, -6, 0, 6, 12):
        c.line(9, 15 + (dy > 0), 62, 15 + (dy > 0) + dy, ORANGE)
    c.save("beam.png")


if __name__ == "__main__":
    explosion()
    junction()
    crossover()
    leads()
    arrow()
    indicator()
    end_dot()
    beam()
