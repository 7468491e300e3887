"""Draws the pictures of the test-only components (run it here:
python3 draw_pictures.py). They are drawn like the classroom symbols they
stand in for: a resistor for the conductance, a cell for the source.

conductance.png        resistor symbol, leads to the top and bottom edges
source.png             cell symbol (long plate positive, on top)
source_pictorial.png   a drawn cell for the source's pictorial form
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "resources",
                                "pictures"))
from pngdraw import BLACK, GREEN, GREY, RED, Canvas  # noqa: E402


def conductance():
    c = Canvas(16, 48)
    c.vline(8, 0, 9, BLACK)        # top lead; its edge pixel is the terminal mark
    c.rect(4, 10, 12, 37, BLACK)   # the resistor body
    c.vline(8, 38, 47, BLACK)      # bottom lead and mark
    c.save("conductance.png")


def source():
    c = Canvas(32, 48)
    c.vline(16, 0, 20, BLACK)
    c.hline(6, 26, 21, BLACK)          # long plate: positive
    c.hline(6, 26, 22, BLACK)
    for y in (26, 27, 28):
        c.hline(11, 21, y, BLACK)      # short thick plate: negative
    c.vline(16, 29, 47, BLACK)
    c.hline(22, 26, 14, RED)           # "+" beside the positive plate
    c.vline(24, 12, 16, RED)
    c.save("source.png")


def source_pictorial():
    c = Canvas(32, 48)
    c.vline(16, 0, 6, BLACK)
    c.rect(13, 7, 19, 9, BLACK, fill=GREY)     # the cap
    c.rect(8, 10, 24, 38, BLACK, fill=GREEN)   # the body
    c.hline(14, 18, 15, BLACK)                 # "+" on the body
    c.vline(16, 13, 17, BLACK)
    c.vline(16, 39, 47, BLACK)
    c.save("source_pictorial.png")


if __name__ == "__main__":
    conductance()
    source()
    source_pictorial()
