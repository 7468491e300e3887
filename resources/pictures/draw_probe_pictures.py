"""Draws the probe's picture strip: eight 15 x 15 frames, the four probe
colours (red, blue, purple, green) and then their monochrome forms (black,
black with white stripes, grey, grey with white stripes). The probe is a
pen lying from the top right to the bottom left; its metal tip touches the
bottom-left corner, just above and right of the point it measures (run it
here: python3 draw_probe_pictures.py).
"""
from pngdraw import BLACK, WHITE, Canvas, strip

SIZE = 15
TIP = (150, 150, 150)
COLOURS = [(255, 0, 0), (0, 0, 255), (255, 0, 255), (0, 128, 0)]
MONO = [(BLACK, None), (BLACK, WHITE), ((128, 128, 128), None), ((128, 128, 128), WHITE)]


def probe(body, stripe=None):
    c = Canvas(SIZE, SIZE, WHITE)
    # The body: a band three pixels wide along the diagonal, outlined.
    for i in range(4, SIZE):
        x, y = i, SIZE - 1 - i
        for d in (-1, 0, 1):
            colour = body
            if stripe is not None and (i + d) % 3 == 0:
                colour = stripe
            c.set(x + d, y, colour)
            c.set(x, y + d, colour)
    for i in range(4, SIZE):
        c.set(i - 2, SIZE - 1 - i, BLACK)
        c.set(i + 2, SIZE - 1 - i, BLACK) if i + 2 < SIZE else None
    # The tip and its point at the corner.
    for i in range(1, 4):
        c.set(i, SIZE - 1 - i, BLACK)
        c.set(i + 1, SIZE - 1 - i, TIP)
    c.set(0, SIZE - 1, BLACK)
    return c


if __name__ == "__main__":
    frames = [probe(col) for col in COLOURS] + [probe(b, s) for b, s in MONO]
    strip(frames).save("probe.png")
