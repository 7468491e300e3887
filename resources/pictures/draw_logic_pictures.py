"""Draws the pictures of the logic parts of this folder (run it here:
python3 draw_logic_pictures.py): the gates, the Schmitt inverter and the
D, JK and RS flip-flops in two frames (0 the distinctive shapes, 1 the
rectangular IEC symbols), the clock, the logic input, the logic indicator
(low, between the levels, high), the counters, the decoders and the 4511
as labelled boxes.

Component pictures have a white border one pixel wide; the only pixels on
it are the terminal marks, where the leads meet the edge. Every lead lies
4 units off the 8-unit grid, so that the terminals of every part meet the
grid together.
"""
from pngdraw import BLACK, GREY, RED, WHITE, Canvas, strip

DARK = (60, 60, 60)
CREAM = (255, 250, 225)
CHIP = (235, 235, 240)
LOW = (40, 40, 40)
MID = (255, 150, 0)

# A 3 x 5 pixel font for the pin labels, row by row ('#' set).
FONT = {
    "A": (".#.", "#.#", "###", "#.#", "#.#"), "B": ("##.", "#.#", "##.", "#.#", "##."),
    "C": (".##", "#..", "#..", "#..", ".##"), "D": ("##.", "#.#", "#.#", "#.#", "##."),
    "E": ("###", "#..", "##.", "#..", "###"), "F": ("###", "#..", "##.", "#..", "#.."),
    "G": (".##", "#..", "#.#", "#.#", ".##"), "I": ("###", ".#.", ".#.", ".#.", "###"),
    "J": ("..#", "..#", "..#", "#.#", ".#."), "K": ("#.#", "#.#", "##.", "#.#", "#.#"),
    "L": ("#..", "#..", "#..", "#..", "###"), "Q": (".#.", "#.#", "#.#", "##.", ".##"),
    "R": ("##.", "#.#", "##.", "#.#", "#.#"), "S": (".##", "#..", ".#.", "..#", "##."),
    "T": ("###", ".#.", ".#.", ".#.", ".#."), "U": ("#.#", "#.#", "#.#", "#.#", "###"),
    "N": ("#.#", "###", "###", "#.#", "#.#"), "O": (".#.", "#.#", "#.#", "#.#", ".#."),
    "0": (".#.", "#.#", "#.#", "#.#", ".#."), "1": (".#.", "##.", ".#.", ".#.", "###"),
    "2": ("##.", "..#", ".#.", "#..", "###"), "3": ("##.", "..#", ".#.", "..#", "##."),
    "4": ("#.#", "#.#", "###", "..#", "..#"), "5": ("###", "#..", "##.", "..#", "##."),
    "6": (".##", "#..", "###", "#.#", "###"), "7": ("###", "..#", ".#.", ".#.", ".#."),
    "8": ("###", "#.#", "###", "#.#", "###"), "9": ("###", "#.#", "###", "..#", "##."),
    "&": (".#.", "#.#", ".#.", "#.#", ".##"), "=": ("...", "###", "...", "###", "..."),
    ">": ("#..", ".#.", "..#", ".#.", "#.."),
}


def glyph_rows(ch):
    return FONT[ch]


def text(c, x, y, s, colour=BLACK):
    """Writes s with its top-left corner at (x, y), 4 pixels a character."""
    for i, ch in enumerate(s):
        if ch == " ":
            continue
        for r, row in enumerate(glyph_rows(ch)):
            for k, b in enumerate(row):
                if b == "#":
                    c.set(x + 4 * i + k, y + r, colour)


def bar(c, x, y, s, colour=BLACK):
    """A bar over a label (an active-low pin)."""
    c.hline(x, x + 4 * len(s) - 2, y - 2, colour)


def bubble(c, cx, cy):
    c.ring(cx, cy, 2, BLACK)


# --- Gates: frame 0 distinctive, frame 1 IEC box ---

def gate_body(c, kind, top, bottom, right):
    """The distinctive body between rows top and bottom, from x 4 to the
    output at `right` (where the output lead starts)."""
    mid = (top + bottom) // 2
    half = (bottom - top) / 2
    if kind in ("and", "nand"):
        left = 5
        rx = min(half, (right - left) * 0.6)
        straight = right - rx
        c.vline(left, top, bottom, BLACK)
        c.hline(left, int(straight), top, BLACK)
        c.hline(left, int(straight), bottom, BLACK)
        for y in range(top, bottom + 1):
            dy = (y - mid) / half
            dx = (max(0.0, 1 - dy * dy)) ** 0.5 * rx
            c.set(int(round(straight + dx)), y, BLACK)
        for x in range(int(straight), right + 1):
            dx = (x - straight) / rx
            if dx <= 1:
                dy = (max(0.0, 1 - dx * dx)) ** 0.5 * half
                c.set(x, int(round(mid - dy)), BLACK)
                c.set(x, int(round(mid + dy)), BLACK)
    elif kind in ("or", "nor", "xor"):
        left = 5
        for y in range(top, bottom + 1):
            dy = (y - mid) / half
            c.set(left + int(round(3 * (1 - dy * dy))), y, BLACK)
            if kind == "xor":
                c.set(left - 3 + int(round(3 * (1 - dy * dy))), y, BLACK)
        for x in range(left, right + 1):
            t = (x - left) / (right - left)
            off = half * (1 - t * t * t) ** 0.6 if t < 1 else 0
            c.set(x, int(round(mid - off)), BLACK)
            c.set(x, int(round(mid + off)), BLACK)
    else:  # a triangle (inverter, schmitt)
        left = 5
        for x in range(left, right + 1):
            off = half * (right - x) / (right - left)
            c.set(x, int(round(mid - off)), BLACK)
            c.set(x, int(round(mid + off)), BLACK)
        c.vline(left, top, bottom, BLACK)


def gate(name, kind, inputs, height, out_y, inverted, label, width=24):
    frames = []
    for iec in (False, True):
        c = Canvas(width, height)
        for y in inputs:
            c.hline(0, 5, y, BLACK)
        top, bottom = max(1, min(inputs) - 2), min(height - 2, max(inputs) + 2)
        if kind in ("not", "schmitt"):
            top, bottom = out_y - 6, out_y + 6
        if iec:
            c.rect(5, top, width - 8, bottom, BLACK, fill=WHITE)
            text(c, 7, out_y - 2, label)
            if inverted:
                c.hline(width - 7, width - 5, out_y + 3, BLACK)
                c.vline(width - 7, out_y, out_y + 3, BLACK)
            c.hline(width - 7, width - 1, out_y, BLACK)
        else:
            right = width - (10 if inverted else 6)
            gate_body(c, kind, top, bottom, right)
            if kind == "schmitt":
                c.hline(8, 10, out_y + 1, BLACK)
                c.vline(10, out_y - 1, out_y + 1, BLACK)
                c.hline(10, 12, out_y - 1, BLACK)
            if inverted:
                bubble(c, right + 2, out_y)
                c.hline(right + 5, width - 1, out_y, BLACK)
            else:
                c.hline(right, width - 1, out_y, BLACK)
        frames.append(c)
    strip(frames).save(name + ".png")


def gates():
    gate("nand2", "nand", (4, 20), 24, 12, True, "&")
    gate("nand3", "nand", (4, 12, 20), 24, 12, True, "&")
    gate("nand4", "nand", (4, 12, 28, 36), 40, 20, True, "&", width=32)
    gate("and2", "and", (4, 20), 24, 12, False, "&")
    gate("or2", "or", (4, 20), 24, 12, False, ">1")
    gate("nor2", "nor", (4, 20), 24, 12, True, ">1")
    gate("xor2", "xor", (4, 20), 24, 12, False, "=1")
    gate("inverter", "not", (12,), 24, 12, True, "1")
    gate("schmitt", "schmitt", (12,), 24, 12, True, "1")


# --- Clock, logic input, logic indicator ---

def clock():
    c = Canvas(24, 24)
    c.rect(1, 3, 15, 21, BLACK, fill=CREAM)
    # a square wave inside
    c.hline(3, 5, 16, BLACK)
    c.vline(5, 8, 16, BLACK)
    c.hline(5, 8, 8, BLACK)
    c.vline(8, 8, 16, BLACK)
    c.hline(8, 11, 16, BLACK)
    c.vline(11, 8, 16, BLACK)
    c.hline(11, 13, 8, BLACK)
    c.hline(16, 23, 12, BLACK)
    c.save("clock.png")


def logic_in():
    c = Canvas(24, 24)
    c.rect(1, 4, 15, 20, BLACK, fill=CHIP)
    text(c, 3, 10, "IN")
    c.hline(16, 23, 12, BLACK)
    c.save("logic_in.png")


def logic_out():
    frames = []
    for lamp in (LOW, MID, RED):
        c = Canvas(24, 24)
        c.hline(0, 7, 12, BLACK)
        c.disc(15, 12, 7, lamp)
        c.ring(15, 12, 7, BLACK)
        frames.append(c)
    strip(frames).save("logic_out.png")


# --- Chips: labelled boxes ---

def chip(name, width, height, left, right, top=(), bottom=(), title="", frames=1, classic=None):
    """left and right: (y, label) pairs; top and bottom: (x, label) pairs.
    A label beginning with '~' is active low (a bar over it)."""
    out = []
    for f in range(frames):
        c = Canvas(width, height)
        # Two-frame parts: frame 0 a plain white box, frame 1 the IEC box.
        fill = WHITE if frames > 1 and f == 0 else CHIP
        c.rect(5, 3 if top else 1, width - 6, height - (4 if bottom else 2), BLACK, fill=fill)
        for y, label in left:
            c.hline(0, 4, y, BLACK)
            if label == ">" and frames > 1 and f == 0:
                label = "CK"
            s = label.lstrip("~")
            text(c, 7, y - 2, s)
            if label.startswith("~"):
                bar(c, 7, y - 2, s)
        for y, label in right:
            c.hline(width - 5, width - 1, y, BLACK)
            s = label.lstrip("~")
            x = width - 7 - 4 * len(s) + 1
            text(c, x, y - 2, s)
            if label.startswith("~"):
                bar(c, x, y - 2, s)
        for x, label in top:
            c.vline(x, 0, 2, BLACK)
            text(c, x - 1, 5, label)
        for x, label in bottom:
            c.vline(x, height - 3, height - 1, BLACK)
            text(c, x - 1, height - 10, label)
        if title:
            text(c, (width - 4 * len(title)) // 2 + 1, height // 2 - 2, title, GREY)
        if classic and f == 0:
            classic(c)
        out.append(c)
    strip(out).save(name + ".png")


def counters():
    ins = [(4, "EN"), (12, "CK"), (20, "R")]
    chip("counter16", 32, 40, ins, [(4, "A"), (12, "B"), (20, "C"), (28, "D")], title="16")
    chip("counter10", 32, 40, ins, [(4, "A"), (12, "B"), (20, "C"), (28, "D")], title="10")
    outs = [(4 + 8 * j, str(j)) for j in range(10)]
    chip("counter10b", 32, 88, ins, outs)
    chip("c4017", 32, 88, ins, outs, bottom=[(12, "CO")])
    segs = [(52 - 8 * k, s) for k, s in enumerate("DEFGABC")]
    chip("c4026", 56, 72, [(4, "R"), (12, "CI"), (20, "CK"), (28, "DE")], segs,
         bottom=[(12, "DO"), (28, "UC"), (44, "CO")])
    chip("decoder", 32, 88, [(4, "A"), (12, "B"), (20, "C"), (28, "D")], outs)
    chip("c4511", 40, 64, [(4 + 8 * k, s) for k, s in enumerate(("A", "B", "C", "D", "~LT", "~BI", "~EL"))], segs)


def flipflops():
    def clock_mark(y):
        def draw(c):
            pass
        return draw

    # D: d (4) and clk (20) on the left; q (4) and ~q (20) on the right.
    chip("dtype", 32, 24, [(4, "D"), (20, ">")], [(4, "Q"), (20, "~Q")], frames=2)
    chip("jk", 32, 48, [(12, "J"), (20, ">"), (28, "K")], [(12, "Q"), (28, "~Q")],
         top=[(12, "S")], bottom=[(12, "R")], frames=2)
    chip("rs", 32, 24, [(4, "R"), (20, "S")], [(4, "Q"), (20, "~Q")], frames=2)


if __name__ == "__main__":
    gates()
    clock()
    logic_in()
    logic_out()
    counters()
    flipflops()
