"""Draws the shared pictures of this folder (run it here: python3 draw_pictures.py).

explosion.png  the burst a destroyed component shows, five frames
junction.png   the dot where three or more wire ends meet
crossover.png  the hop where two wires cross without joining, three styles
"""
import math

from pngdraw import BLACK, ORANGE, RED, WHITE, YELLOW, Canvas, strip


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
    frames = []
    # Style 0: two plain wires; the horizontal one hops over the vertical.
    c = Canvas(5, 8)
    for x, y in [(1, 0), (2, 1), (3, 2), (3, 3), (3, 4), (3, 5), (2, 6), (1, 7)]:
        c.set(x, y, BLACK)
    frames.append(c)
    # Style 1: a diagonal link crosses: a short bridge of three bars.
    c = Canvas(5, 8)
    for y in (2, 4, 6):
        c.hline(1, 3, y, BLACK)
    frames.append(c)
    # Style 2: a horizontal link crosses: a small arch.
    c = Canvas(5, 8)
    for x, y in [(1, 5), (1, 4), (2, 3), (3, 4), (3, 5)]:
        c.set(x, y, BLACK)
    frames.append(c)
    strip(frames).save("crossover.png")


if __name__ == "__main__":
    explosion()
    junction()
    crossover()
