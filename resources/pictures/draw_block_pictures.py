"""Draws the control block's pictures of this folder (run it here:
python3 draw_block_pictures.py): the picture of a block on the block's
property page, a box with its title bar, two inputs on the left, an output
on the right and a slider on its panel.
"""
from pngdraw import BLACK, GREY, WHITE, Canvas

LIGHT = (208, 208, 208)


def block_page():
    c = Canvas(64, 48)
    c.rect(12, 2, 51, 45, BLACK)
    c.hline(12, 51, 10, BLACK)
    for x in range(16, 48, 4):  # the title
        c.hline(x, x + 2, 6, GREY)
    for y in (17, 29):  # inputs
        c.hline(2, 11, y, BLACK)
    c.hline(52, 61, 23, BLACK)  # output
    c.vline(31, 15, 40, GREY)  # a slider on the panel
    c.vline(33, 15, 40, GREY)
    c.rect(28, 25, 36, 30, BLACK, fill=LIGHT)
    c.save("block_page.png")


if __name__ == "__main__":
    block_page()
