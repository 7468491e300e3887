"""Draws the pictures of the sliding parts and springs of this folder: the
mass block and its tool icons, the end posts of a track, the two carts, the
end caps of the two-ended spring and the fixed end of the fixed spring (run
it here: python3 draw_sliding_pictures.py).

Backgrounds are white (transparent when drawn); no picture here carries
terminal marks: the parts place their rods in code, and draw their tracks
and coils from lines.
"""
from pngdraw import BLACK, GREY, RED, WHITE, Canvas, strip

DARK = (60, 60, 60)
STEEL = (150, 156, 166)
LIGHT = (210, 214, 222)
CART_1 = (200, 40, 40)
CART_2 = (40, 90, 200)
WOOD = (170, 120, 60)


def round_corners(c):
    """White corners: the top-left pixel is the transparent colour."""
    for x, y in ((0, 0), (c.width - 1, 0), (0, c.height - 1), (c.width - 1, c.height - 1)):
        c.set(x, y, WHITE)


def mass_block():
    c = Canvas(32, 24)
    c.rect(0, 0, 31, 23, DARK, fill=STEEL)
    c.rect(2, 2, 29, 21, LIGHT)
    # A ring on top to lift it by, and the weight sign.
    c.hline(11, 20, 6, DARK)
    for x0, x1, y in ((10, 21, 12), (9, 22, 16)):
        c.hline(x0, x1, y, DARK)
    c.line(11, 6, 9, 16, DARK)
    c.line(20, 6, 22, 16, DARK)
    round_corners(c)
    c.save("mass_block.png")


def mass_tool():
    icons = []
    for pressed in (False, True):
        c = Canvas(16, 16)
        c.rect(3, 5, 12, 13, DARK, fill=STEEL)
        c.hline(1, 14, 14, BLACK)
        if pressed:
            c.rect(0, 0, 15, 15, BLACK)
        icons.append(c)
    strip(icons).save("mass_tool.png")


def track_ends():
    frames = []
    for right in (False, True):
        c = Canvas(4, 26)
        c.rect(0, 2, 3, 25, DARK, fill=WOOD)
        # The face the moving body meets.
        c.vline(0 if right else 3, 2, 25, BLACK)
        frames.append(c)
    strip(frames).save("track_end.png")


def carts():
    frames = []
    for colour in (CART_1, CART_2):
        c = Canvas(32, 26)
        c.rect(1, 4, 30, 18, DARK, fill=colour)
        c.hline(3, 28, 6, WHITE)
        for cx in (8, 23):
            c.disc(cx, 21, 3.6, DARK)
            c.disc(cx, 21, 1.2, GREY)
        frames.append(c)
    strip(frames).save("cart.png")


def spring_ends():
    frames = []
    for right in (False, True):
        c = Canvas(5, 19)
        c.rect(0, 0, 4, 18, DARK, fill=LIGHT)
        c.vline(4 if not right else 0, 0, 18, BLACK)
        round_corners(c)
        frames.append(c)
    strip(frames).save("spring_end.png")


def spring_fixed():
    c = Canvas(4, 19)
    c.vline(0, 1, 17, BLACK)
    # The hatching of a wall.
    for y in range(-3, 19, 3):
        c.line(1, y + 3, 3, y + 1, DARK)
    c.save("spring_fixed.png")


if __name__ == "__main__":
    mass_block()
    mass_tool()
    track_ends()
    carts()
    spring_ends()
    spring_fixed()
