"""Draws the pictures of the flowchart blocks on the chip's ports and
variables: the input decision (a diamond, one drawing per orientation), the
variable assignment, add-one and analog-read blocks, the output block and
the motor block, each in its three display states (idle, lit, error).
Run it here: python3 draw_port_pictures.py.

As with the other blocks, the one-pixel white border holds nothing but the
terminal marks, and the middle of the body stays plain for the caption.
"""
from pngdraw import BLACK, Canvas, strip
from draw_flowchart_pictures import IDLE, LIT, ERROR, block_frames, box, io_box

DARK_GREEN = (0, 130, 0)
DARK_RED = (170, 0, 0)
SIZE = 43
MID = SIZE // 2

# Small capitals for the exit labels, three pixels wide and five high.
GLYPHS = {
    "Y": ["X.X", "X.X", ".X.", ".X.", ".X."],
    "N": ["X.X", "XXX", "XXX", "XXX", "X.X"],
}


def glyph(c, x, y, letter, colour):
    for row, bits in enumerate(GLYPHS[letter]):
        for col, bit in enumerate(bits):
            if bit == "X":
                c.set(x + col, y + row, colour)


def diamond(c, fill):
    """A diamond whose corners touch the middle of each edge line inside
    the border."""
    half = MID - 1
    for dy in range(-half, half + 1):
        w = half - abs(dy)
        y = MID + dy
        c.hline(MID - w, MID + w, y, fill)
        c.set(MID - w, y, BLACK)
        c.set(MID + w, y, BLACK)


# Exits of each orientation: (side, label). The terminal on the left comes
# first, then the bottom one, then the right one; orientations 0 and 3 send
# a true condition out of the first exit, the others out of the second.
EXITS = {
    0: (("bottom", "Y"), ("right", "N")),
    1: (("left", "N"), ("bottom", "Y")),
    2: (("left", "N"), ("right", "Y")),
    3: (("left", "Y"), ("bottom", "N")),
}


def decision(orientation, mark=None):
    frames = []
    for fill in (IDLE, LIT, ERROR):
        c = Canvas(SIZE, SIZE)
        diamond(c, fill)
        if mark:
            mark(c)
        c.set(MID, 0, BLACK)
        for side, label in EXITS[orientation]:
            colour = DARK_GREEN if label == "Y" else DARK_RED
            if side == "bottom":
                c.set(MID, SIZE - 1, BLACK)
                glyph(c, MID + 6, SIZE - 7, label, colour)
            elif side == "right":
                c.set(SIZE - 1, MID, BLACK)
                glyph(c, SIZE - 7, MID + 6, label, colour)
            else:
                c.set(0, MID, BLACK)
                glyph(c, 4, MID + 6, label, colour)
        frames.append(c)
    return strip(frames)


def variable_mark(c):
    """A variable test: "x" in the top left corner, outside the diamond."""
    for d in range(4):
        c.set(3 + d, 3 + d, BLACK)
        c.set(6 - d, 3 + d, BLACK)


def bit_mark(c):
    """A bit test: "01" in the top left corner, outside the diamond."""
    c.rect(2, 2, 4, 6, BLACK)
    c.vline(7, 2, 6, BLACK)
    c.set(6, 3, BLACK)


def equals_mark(c):
    """An assignment: "=" at the top left corner."""
    c.hline(4, 8, 4, BLACK)
    c.hline(4, 8, 6, BLACK)


def plus_one(c):
    """Add one: "+1" at the top left corner."""
    c.hline(3, 7, 5, BLACK)
    c.vline(5, 3, 7, BLACK)
    c.vline(10, 3, 7, BLACK)
    c.set(9, 4, BLACK)


def wave(c):
    """An analog read: a small wave at the top left, clear of the caption."""
    for x, y in ((8, 5), (9, 4), (10, 3), (11, 4), (12, 5), (13, 6), (14, 7), (15, 6), (16, 5)):
        c.set(x, y, BLACK)


def lamp(c):
    """An output: a lit pin at the top right corner."""
    c.disc(42.5, 5.5, 2.5, DARK_RED)


def motor(c):
    """A motor: a ring with an M at the top right corner."""
    c.ring(41.5, 6.5, 4.5, BLACK)
    c.vline(39, 5, 8, BLACK)
    c.vline(44, 5, 8, BLACK)
    c.set(40, 5, BLACK)
    c.set(41, 6, BLACK)
    c.set(42, 6, BLACK)
    c.set(43, 5, BLACK)


def port_blocks():
    for o in range(4):
        suffix = "" if o == 0 else "_o%d" % o
        decision(o).save("flow_decision%s.png" % suffix)
        decision(o, variable_mark).save("flow_check_var%s.png" % suffix)
        decision(o, bit_mark).save("flow_test_bit%s.png" % suffix)
    block_frames(49, 25, box, True, True, equals_mark).save("flow_variable.png")
    block_frames(49, 25, box, True, True, plus_one).save("flow_increment.png")
    block_frames(49, 25, io_box, True, True, wave).save("flow_analog_read.png")
    block_frames(49, 25, box, True, True, lamp).save("flow_output.png")
    block_frames(49, 25, box, True, True, motor).save("flow_motor.png")


if __name__ == "__main__":
    port_blocks()
