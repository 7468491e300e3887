"""Draws the pictures of the flowchart parts: the blocks in their three
display states (idle, lit, error) and the keys of the flowchart head and the
input box (run it here: python3 draw_flowchart_pictures.py).

Block pictures have a white border one pixel wide whose only other pixels
are the terminal marks: the input at the middle of the top edge, the exit at
the middle of the bottom edge. The block's caption is written over the
picture, so the body is left plain.
"""
from pngdraw import BLACK, GREEN, GREY, RED, WHITE, YELLOW, Canvas, strip

IDLE = (225, 235, 250)
LIT = (120, 230, 120)
ERROR = (250, 120, 120)
DARK_GREEN = (0, 140, 0)
DIM = (150, 150, 150)


def rounded(c, x0, y0, x1, y1, outline, fill):
    """A rectangle whose corners are cut by two pixels (a terminator)."""
    for y in range(y0, y1 + 1):
        inset = 2 if y in (y0, y1) else (1 if y in (y0 + 1, y1 - 1) else 0)
        c.hline(x0 + inset, x1 - inset, y, fill)
    c.hline(x0 + 2, x1 - 2, y0, outline)
    c.hline(x0 + 2, x1 - 2, y1, outline)
    c.vline(x0, y0 + 2, y1 - 2, outline)
    c.vline(x1, y0 + 2, y1 - 2, outline)
    for (x, y) in ((x0 + 1, y0 + 1), (x1 - 1, y0 + 1), (x0 + 1, y1 - 1), (x1 - 1, y1 - 1)):
        c.set(x, y, outline)


def block_frames(width, height, shape, top_mark, bottom_mark, extra=None):
    frames = []
    for fill in (IDLE, LIT, ERROR):
        c = Canvas(width, height)
        mid = width // 2
        shape(c, 1, 1, width - 2, height - 2, BLACK, fill)
        if top_mark:
            c.set(mid, 0, BLACK)
        if bottom_mark:
            c.set(mid, height - 1, BLACK)
        if extra:
            extra(c)
        frames.append(c)
    return strip(frames)


def box(c, x0, y0, x1, y1, outline, fill):
    c.rect(x0, y0, x1, y1, outline, fill=fill)


def wait_box(c, x0, y0, x1, y1, outline, fill):
    """A process box with a second line inside each end (a delay)."""
    c.rect(x0, y0, x1, y1, outline, fill=fill)
    c.vline(x0 + 2, y0, y1, outline)
    c.vline(x1 - 2, y0, y1, outline)


def speaker(c):
    c.rect(3, 10, 5, 14, BLACK, fill=BLACK)
    c.line(6, 10, 8, 8, BLACK)
    c.line(6, 14, 8, 16, BLACK)
    c.vline(8, 8, 16, BLACK)


def blocks():
    block_frames(49, 25, rounded, False, True).save("flow_start.png")
    block_frames(41, 19, rounded, True, False).save("flow_stop.png")
    block_frames(49, 25, wait_box, True, True).save("flow_wait.png")
    block_frames(49, 25, box, True, True, speaker).save("flow_beep.png")


def key_frame(size, pressed, body, symbol):
    c = Canvas(size, size)
    edge = GREY if pressed else BLACK
    c.rect(1, 1, size - 2, size - 2, edge, fill=body)
    if not pressed:
        c.hline(2, size - 3, size - 3, GREY)
        c.vline(size - 3, 2, size - 3, GREY)
    symbol(c, 1 if pressed else 0)
    return c


def keys():
    def play(c, d):
        for i in range(6):
            c.vline(5 + i + d, 3 + i + d, 12 - i + d, DARK_GREEN)

    def record(c, d):
        c.disc(7.5 + d, 7.5 + d, 3.5, RED)

    def enter(c, d, colour=BLACK):
        c.vline(11 + d, 4 + d, 10 + d, colour)
        c.hline(4 + d, 11 + d, 10 + d, colour)
        c.line(4 + d, 10 + d, 6 + d, 8 + d, colour)
        c.line(4 + d, 10 + d, 6 + d, 12 + d, colour)

    strip([key_frame(16, p, WHITE, play) for p in (False, True)]).save("flow_start_key.png")
    strip([key_frame(16, p, WHITE, record) for p in (False, True)]).save("flow_record_key.png")
    frames = [key_frame(16, p, WHITE, enter) for p in (False, True)]
    frames.append(key_frame(16, True, (230, 230, 230), lambda c, d: enter(c, 0, DIM)))
    strip(frames).save("flow_submit_key.png")

    arrows = []
    for pressed in (False, True):
        c = Canvas(12, 16)
        d = 1 if pressed else 0
        for i in range(5):
            c.vline(3 + i + d, 3 + i + d, 12 - i + d, BLACK if not pressed else GREY)
        arrows.append(c)
    strip(arrows).save("flow_more_arrow.png")


def call_box(c, x0, y0, x1, y1, outline, fill):
    """A predefined-process box: a second line inside each side."""
    c.rect(x0, y0, x1, y1, outline, fill=fill)
    c.vline(x0 + 4, y0, y1, outline)
    c.vline(x1 - 4, y0, y1, outline)


def subroutine_blocks():
    block_frames(49, 25, call_box, True, True).save("flow_gosub.png")
    block_frames(49, 25, call_box, False, True).save("flow_substart.png")
    block_frames(41, 19, rounded, True, False).save("flow_return.png")


def io_box(c, x0, y0, x1, y1, outline, fill):
    """A data box: a parallelogram leaning right, four pixels of slant."""
    slant = 4
    h = y1 - y0
    for y in range(y0, y1 + 1):
        shift = slant - (slant * (y - y0)) // max(h, 1)
        c.hline(x0 + shift, x1 - slant + shift, y, fill)
        c.set(x0 + shift, y, outline)
        c.set(x1 - slant + shift, y, outline)
    c.hline(x0 + slant, x1, y0, outline)
    c.hline(x0, x1 - slant, y1, outline)


def in_arrow(c):
    """A small arrow pointing into the box at its top left corner, clear of
    the caption: the read block takes a number in."""
    for i in range(4):
        c.hline(8 + i, 14 - i, 3 + i, BLACK)


def out_arrow(c):
    """A small arrow pointing out of the box at its bottom right corner,
    clear of the caption: the write block puts text out."""
    for i in range(4):
        c.vline(36 + i, 16 + i, 22 - i, BLACK)


def read_write_blocks():
    block_frames(49, 25, io_box, True, True, in_arrow).save("flow_read.png")
    block_frames(49, 25, io_box, True, True, out_arrow).save("flow_write.png")


if __name__ == "__main__":
    blocks()
    keys()
    subroutine_blocks()
    read_write_blocks()
