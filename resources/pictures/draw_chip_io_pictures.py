"""Draws the pictures of the flowchart blocks that reach the chip's pins,
memory and serial line: read input, write output, sound, random number,
send and receive, each in its three display states (idle, lit, error).
Run it here: python3 draw_chip_io_pictures.py.

Every mark stays in a corner, clear of the caption in the middle.
"""
from pngdraw import BLACK, Canvas, strip
from draw_flowchart_pictures import block_frames, box, io_box

DARK_BLUE = (0, 0, 160)
DARK_RED = (170, 0, 0)


def chip_in(c):
    """Read input: a chip leg with an arrow pointing into the box."""
    c.rect(3, 3, 8, 8, BLACK, fill=BLACK)
    for i in range(3):
        c.vline(11 + i, 4 + i, 8 - i, DARK_BLUE)
    c.hline(9, 11, 6, DARK_BLUE)


def chip_out(c):
    """Write output: a chip with an arrow leaving it at the right."""
    c.rect(39, 3, 44, 8, BLACK, fill=BLACK)
    c.hline(33, 37, 6, DARK_RED)
    for i in range(3):
        c.vline(35 + i, 4 + i, 8 - i, DARK_RED)


def note(c):
    """Sound: a quaver at the top left."""
    c.disc(5.0, 8.5, 1.8, BLACK)
    c.vline(6, 2, 8, BLACK)
    c.line(6, 2, 9, 5, BLACK)


def dice(c):
    """Random: a die showing three at the top left."""
    c.rect(3, 3, 9, 9, BLACK)
    for d in (1, 3, 5):
        c.set(3 + d, 3 + d, BLACK)


def pulses(c, x0, colour):
    """Three bits on a serial line."""
    y_hi, y_lo = 3, 7
    xs = [x0, x0 + 2, x0 + 4, x0 + 6, x0 + 8]
    levels = [y_lo, y_hi, y_lo, y_hi, y_lo]
    for i in range(len(xs) - 1):
        c.hline(xs[i], xs[i + 1], levels[i], colour)
        c.vline(xs[i + 1], min(levels[i], levels[i + 1]), max(levels[i], levels[i + 1]), colour)


def send_mark(c):
    pulses(c, 34, DARK_RED)
    c.set(44, 5, DARK_RED)
    c.set(43, 4, DARK_RED)
    c.set(43, 6, DARK_RED)


def receive_mark(c):
    pulses(c, 6, DARK_BLUE)
    c.set(3, 5, DARK_BLUE)
    c.set(4, 4, DARK_BLUE)
    c.set(4, 6, DARK_BLUE)


def chip_io_blocks():
    block_frames(49, 25, io_box, True, True, chip_in).save("flow_read_input.png")
    block_frames(49, 25, io_box, True, True, chip_out).save("flow_write_output.png")
    block_frames(49, 25, box, True, True, note).save("flow_sound.png")
    block_frames(49, 25, box, True, True, dice).save("flow_random.png")
    block_frames(49, 25, io_box, True, True, send_mark).save("flow_send.png")
    block_frames(49, 25, io_box, True, True, receive_mark).save("flow_receive.png")


if __name__ == "__main__":
    chip_io_blocks()
