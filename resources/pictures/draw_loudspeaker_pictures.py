"""Draws the loudspeaker's picture (run it here: python3
draw_loudspeaker_pictures.py).

As in draw_output_pictures.py, the picture has a white border one pixel
wide whose only other pixels are the two terminal marks, at the top and the
bottom of column 12.
"""
from pngdraw import BLACK, Canvas, strip

GREY = (150, 150, 150)


def loudspeaker():
    c = Canvas(24, 24)
    # The leads come down and up to the magnet, a small box with the cone
    # opening to the right of it.
    c.vline(12, 0, 7, BLACK)
    c.vline(12, 16, 23, BLACK)
    c.rect(8, 8, 12, 15, BLACK, fill=GREY)
    c.line(12, 8, 19, 2, BLACK)
    c.line(12, 15, 19, 21, BLACK)
    c.vline(19, 2, 21, BLACK)
    strip([c]).save("loudspeaker.png")


if __name__ == "__main__":
    loudspeaker()
