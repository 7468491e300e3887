"""Draws the pictures of the gear drives and the mechanical loads of this
folder: the chain running round its two sprockets (16 frames over four sets
of four, the last set ending with the fast-run overlay), the force body,
the torque body with its two arrows, the pulley wheel and its load (run it
here: python3 draw_drive_pictures.py).

The chain picture is drawn at (6, 4) in a chain drive of 176 x 112: the
small sprocket's centre lies at (19, 51) of the picture, the large one's at
(115, 51), with pitch circles of 16 and 48. The sprockets themselves are
the cog wheel pictures. Backgrounds are white (transparent when drawn); no
picture here carries terminal marks.
"""
import math

from pngdraw import BLACK, GREY, RED, WHITE, Canvas, strip

DARK = (60, 60, 60)
CHAIN = (90, 70, 50)
LINK = (200, 170, 120)
METAL = (176, 180, 186)
BLUR = (150, 150, 160)
CASE = (70, 110, 170)
GREENISH = (0, 150, 60)
LOAD = (120, 120, 128)


def chain_path():
    """Points along the chain's centre line, with the arc length of each."""
    small, big = (19.0, 51.0, 16.0), (115.0, 51.0, 48.0)
    (x1, y1, r1), (x2, y2, r2) = small, big
    d = x2 - x1
    # The outer tangents of two circles on one horizontal line.
    a = math.asin((r2 - r1) / d)
    pts = []
    # Upper run from the small wheel to the big one.
    top1 = (x1 - r1 * math.sin(a), y1 - r1 * math.cos(a))
    top2 = (x2 - r2 * math.sin(a), y2 - r2 * math.cos(a))
    bot1 = (x1 - r1 * math.sin(a), y1 + r1 * math.cos(a))
    bot2 = (x2 - r2 * math.sin(a), y2 + r2 * math.cos(a))

    def run(p, q):
        n = int(math.hypot(q[0] - p[0], q[1] - p[1]) * 4)
        return [(p[0] + (q[0] - p[0]) * i / n, p[1] + (q[1] - p[1]) * i / n) for i in range(n)]

    def arc(cx, cy, r, a0, a1):
        n = int(abs(a1 - a0) * r * 4) + 1
        return [(cx + r * math.cos(a0 + (a1 - a0) * i / n), cy + r * math.sin(a0 + (a1 - a0) * i / n)) for i in range(n)]

    # Screen angles (y down): the top tangent point of the big wheel, round
    # its right side to the bottom one, back along the lower run, round the
    # small wheel's left side.
    big_top = math.atan2(top2[1] - y2, top2[0] - x2)
    big_bot = math.atan2(bot2[1] - y2, bot2[0] - x2)
    small_bot = math.atan2(bot1[1] - y1, bot1[0] - x1)
    small_top = math.atan2(top1[1] - y1, top1[0] - x1)
    pts += run(top1, top2)
    pts += arc(x2, y2, r2, big_top, big_bot + (2 * math.pi if big_bot < big_top else 0))
    pts += run(bot2, bot1)
    pts += arc(x1, y1, r1, small_bot, small_top + (2 * math.pi if small_top < small_bot else 0))
    length = []
    s = 0.0
    for i, p in enumerate(pts):
        if i:
            s += math.hypot(p[0] - pts[i - 1][0], p[1] - pts[i - 1][1])
        length.append(s)
    return pts, length


def chain_frame(frame, pts, length):
    c = Canvas(166, 102)
    pitch = 2 * math.pi * 16 / 8  # one tooth of the small sprocket along the chain
    shift = pitch * frame / 16
    for (x, y), s in zip(pts, length):
        on_link = ((s - shift) % pitch) < pitch * 0.6
        colour = CHAIN if on_link else LINK
        for ox, oy in ((0, 0), (1, 0), (0, 1)):
            c.set(round(x) + ox, round(y) + oy, colour)
    return c


def chain_overlay(pts):
    c = Canvas(166, 102)
    for (x, y) in pts:
        if (round(x) + round(y)) % 2 == 0:
            c.set(round(x), round(y), BLUR)
    return c


def chain():
    pts, length = chain_path()
    frames = [chain_frame(f, pts, length) for f in range(16)]
    for k, name in enumerate(("chain_a.png", "chain_b.png", "chain_c.png", "chain_d.png")):
        part = frames[4 * k:4 * k + 4]
        if k == 3:
            part.append(chain_overlay(pts))
        strip(part).save(name)


def force():
    c = Canvas(24, 24)
    # A push block with an arrow along the rod to the right.
    c.rect(1, 6, 12, 17, DARK, fill=CASE)
    c.hline(12, 21, 12, RED)
    c.hline(12, 21, 11, RED)
    c.line(21, 11, 17, 7, RED)
    c.line(21, 12, 17, 16, RED)
    c.set(4, 11, WHITE)
    c.hline(3, 9, 9, WHITE)
    c.vline(3, 9, 14, WHITE)
    c.hline(3, 7, 11, WHITE)
    c.save("force.png")


def torque():
    frames = []
    for look in range(3):
        c = Canvas(24, 24)
        c.disc(11.5, 12.5, 7.5, CASE)
        c.ring(11.5, 12.5, 7.5, DARK)
        c.disc(11.5, 12.5, 2.0, METAL)
        c.hline(10, 12, 12, BLACK)
        if look:
            colour = RED if look == 1 else GREENISH
            pts = [(11.5 + 10 * math.cos(a / 10.0), 12.5 + 10 * math.sin(a / 10.0)) for a in range(-25, 26)]
            for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
                c.line(round(x0), round(y0), round(x1), round(y1), colour)
            # The head: at the upper end for clockwise, the lower end for
            # anticlockwise.
            hx, hy = pts[0] if look == 1 else pts[-1]
            hx, hy = round(hx), round(hy)
            dy = 3 if look == 1 else -3
            c.line(hx, hy, hx - 3, hy, colour)
            c.line(hx, hy, hx, hy + dy, colour)
        frames.append(c)
    strip(frames).save("torque.png")


def pulley():
    c = Canvas(17, 17)
    c.disc(8, 4, 7.5, METAL)
    c.ring(8, 4, 7.5, DARK)
    c.disc(8, 4, 1.5, DARK)
    c.hline(0, 16, 0, DARK)
    c.save("pulley.png")
    w = Canvas(15, 16)
    c = w
    c.rect(1, 4, 13, 15, DARK, fill=LOAD)
    c.line(7, 0, 7, 4, DARK)
    c.line(4, 4, 7, 1, DARK)
    c.line(10, 4, 7, 1, DARK)
    c.hline(4, 10, 9, WHITE)
    c.save("pulley_load.png")


if __name__ == "__main__":
    chain()
    force()
    torque()
    pulley()
