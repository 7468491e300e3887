"""Draws the pictures of the lamps, the seven-segment display and the
analogue ICs of this folder: signal lamp and filament lamp (eleven
brightness steps each, the filament lamp also as a pictorial bulb), the
display body and its segment set (vertical bar, bar across, point; unlit
then lit), the 555 timer, the op-amp (frame 0 the triangle, frame 1 the
IEC box), the Darlington driver and the half-H driver (run it here:
python3 draw_lamp_ic_pictures.py).

Component pictures have a white border one pixel wide; the only pixels on
it are the terminal marks, where the leads meet the edge.
"""
from pngdraw import BLACK, GREY, WHITE, YELLOW, Canvas, strip

DARK_RED = (120, 0, 0)
SEG_RED = (255, 30, 30)
GLASS = (235, 235, 240)
METAL = (160, 160, 165)
CHIP = (40, 40, 45)

# A 3 x 5 pixel font for the labels on the chips.
FONT = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "011", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    "+": ["000", "010", "111", "010", "000"], "-": ["000", "000", "111", "000", "000"],
    "A": ["010", "101", "111", "101", "101"], "E": ["111", "100", "110", "100", "111"],
    "G": ["111", "100", "101", "101", "111"], "N": ["101", "111", "111", "111", "101"],
    "D": ["110", "101", "101", "101", "110"], "V": ["101", "101", "101", "101", "010"],
    "O": ["111", "101", "101", "101", "111"], "I": ["111", "010", "010", "010", "111"],
    "T": ["111", "010", "010", "010", "010"], "R": ["110", "101", "110", "101", "101"],
    "Q": ["111", "101", "101", "111", "001"], "C": ["111", "100", "100", "100", "111"],
    "H": ["101", "101", "111", "101", "101"], "S": ["111", "100", "111", "001", "111"],
    "L": ["100", "100", "100", "100", "111"], "P": ["111", "101", "111", "100", "100"],
}


def text(c, x, y, s, colour):
    for ch in s:
        rows = FONT.get(ch)
        if rows:
            for dy, row in enumerate(rows):
                for dx, bit in enumerate(row):
                    if bit == "1":
                        c.set(x + dx, y + dy, colour)
        x += 4


def mix(a, b, t):
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


# --- Lamps ---

def bulb():
    """A circle with a cross; the inside glows yellow with the step."""
    frames = []
    for step in range(11):
        c = Canvas(24, 24)
        glow = mix(WHITE, YELLOW, step / 10)
        c.disc(12, 12, 8, glow)
        c.ring(12, 12, 8, BLACK)
        c.line(7, 7, 17, 17, BLACK)
        c.line(7, 17, 17, 7, BLACK)
        c.vline(12, 0, 3, BLACK)
        c.vline(12, 21, 23, BLACK)
        frames.append(c)
    strip(frames).save("bulb.png")


def filament():
    """A circle with a filament loop that turns from dark red to yellow."""
    frames, pictorial = [], []
    for step in range(11):
        t = step / 10
        c = Canvas(24, 24)
        c.disc(12, 12, 8, mix(WHITE, (255, 250, 200), t))
        c.ring(12, 12, 8, BLACK)
        wire = mix(BLACK, (255, 160, 0), t)
        c.vline(12, 0, 5, BLACK)
        c.vline(12, 19, 23, BLACK)
        c.line(12, 5, 8, 9, wire)
        c.line(8, 9, 12, 12, wire)
        c.line(12, 12, 16, 15, wire)
        c.line(16, 15, 12, 19, wire)
        frames.append(c)

        # The pictorial bulb in the same frame, its leads on the same marks.
        p = Canvas(24, 24)
        glass = mix(GLASS, (255, 250, 170), t)
        for y in range(2, 17):
            for x in range(3, 22):
                if (x - 12) ** 2 + (y - 9) ** 2 <= 64:
                    p.set(x, y, glass)
        p.ring(12, 9, 8, GREY)
        for y in range(16, 21):
            p.hline(9, 15, y, METAL if y % 2 else GREY)
        hot = mix(DARK_RED, (255, 200, 0), t)
        p.line(10, 10, 11, 7, hot)
        p.line(11, 7, 13, 10, hot)
        p.line(13, 10, 14, 7, hot)
        if step:
            for r in range(step // 4):
                p.set(2 + r, 2 + r, YELLOW)
                p.set(21 - r, 2 + r, YELLOW)
        p.vline(12, 0, 1, GREY)
        p.vline(12, 21, 23, GREY)
        pictorial.append(p)
    strip(frames).save("filament.png")
    strip(pictorial).save("filament_pictorial.png")


# --- Seven-segment display ---

def seven_segment():
    """48 x 64: leads g f e d v- on the left (top to bottom), a b c point
    on the right (top to bottom); the segments are drawn over the body."""
    c = Canvas(48, 64)
    c.rect(8, 2, 39, 61, BLACK, fill=(30, 30, 30))
    for i, y in enumerate((8, 20, 32, 44, 56)):
        c.hline(0, 7, y, BLACK)
    for y in (8, 20, 32, 56):
        c.hline(40, 47, y, BLACK)
    # The unlit segments as faint outlines, so that a still picture reads.
    dim = (70, 20, 20)
    for (x, y, w, h) in ((20, 8, 12, 4), (30, 12, 6, 16), (27, 33, 6, 16), (14, 50, 12, 4), (12, 33, 6, 16),
                         (15, 12, 6, 16), (17, 29, 12, 4), (30, 50, 6, 6)):
        for yy in range(y + 1, y + h - 1):
            c.hline(x + 1, x + w - 2, yy, dim)
    c.save("sevenseg.png")

    # Six frames of 12 x 16: bar, bar across, point unlit, then lit. Each
    # is drawn from the frame's top-left corner in the segment's own size.
    frames = []
    for lit in (False, True):
        colour = SEG_RED if lit else (70, 20, 20)
        for kind in range(3):
            f = Canvas(12, 16, (30, 30, 30))
            if kind == 0:      # 6 x 16, slanted a little
                for y in range(1, 15):
                    shift = 1 if y < 8 else 0
                    f.hline(1 + shift, 3 + shift, y, colour)
            elif kind == 1:    # 12 x 4
                for y in range(1, 3):
                    f.hline(1, 10, y, colour)
            else:              # 6 x 6
                f.disc(2, 2, 2, colour)
            frames.append(f)
    strip(frames).save("segments.png")


# --- ICs ---

def chip_body(c, x0, y0, x1, y1, label):
    c.rect(x0, y0, x1, y1, BLACK, fill=CHIP)
    text(c, (x0 + x1) // 2 - (4 * len(label) - 1) // 2, (y0 + y1) // 2 - 2, label, WHITE)


def timer555():
    """40 x 56: reset and Vcc on top, discharge, threshold and trigger on
    the left, ground and control at the bottom, the output on the right.
    Every lead lies 4 units past a multiple of 8 along its edge, so that
    the leads of all sides stay on one grid when the chip is turned."""
    c = Canvas(40, 56)
    chip_body(c, 6, 6, 33, 49, "555")
    for x in (12, 28):
        c.vline(x, 0, 5, BLACK)
        c.vline(x, 50, 55, BLACK)
    for y in (12, 28, 44):
        c.hline(0, 5, y, BLACK)
    c.hline(34, 39, 28, BLACK)
    # Pin numbers beside the leads.
    text(c, 10, 8, "4", WHITE)
    text(c, 26, 8, "8", WHITE)
    text(c, 8, 14, "7", WHITE)
    text(c, 8, 30, "6", WHITE)
    text(c, 8, 38, "2", WHITE)
    text(c, 14, 43, "1", WHITE)
    text(c, 26, 43, "5", WHITE)
    text(c, 28, 30, "3", WHITE)
    c.save("timer555.png")


def opamp():
    """32 x 32: inverting input at the top left, non-inverting below it,
    the output on the right. Frame 0 the triangle, frame 1 the IEC box."""
    frames = []
    for iec in (False, True):
        c = Canvas(32, 32)
        c.hline(0, 5, 8, BLACK)
        c.hline(0, 5, 24, BLACK)
        if iec:
            c.rect(6, 2, 25, 29, BLACK)
            c.hline(26, 31, 16, BLACK)
            # The amplifier sign and infinity.
            c.line(12, 5, 17, 8, BLACK)
            c.line(12, 11, 17, 8, BLACK)
            c.vline(12, 5, 11, BLACK)
            c.ring(18, 14, 2, BLACK)
            c.ring(22, 14, 2, BLACK)
        else:
            c.vline(6, 2, 30, BLACK)
            c.line(6, 2, 26, 16, BLACK)
            c.line(6, 30, 26, 16, BLACK)
            c.hline(27, 31, 16, BLACK)
        text(c, 8, 6, "-", BLACK)
        text(c, 8, 22, "+", BLACK)
        frames.append(c)
    strip(frames).save("opamp.png")


def darlington():
    """40 x 32: the input on the left, the output on the right, gnd below."""
    c = Canvas(40, 32)
    chip_body(c, 6, 4, 33, 26, "2803")
    c.hline(0, 5, 12, BLACK)
    c.hline(34, 39, 12, BLACK)
    c.vline(20, 27, 31, BLACK)
    c.save("darlington.png")


def half_h():
    """40 x 56: vcc on top; input1, input-en, input2 on the left; gnd
    below; output1 and output2 on the right (leads on one grid, as the
    555's)."""
    c = Canvas(40, 56)
    chip_body(c, 6, 6, 33, 49, "293")
    c.vline(20, 0, 5, BLACK)
    for y in (12, 28, 44):
        c.hline(0, 5, y, BLACK)
    c.vline(20, 50, 55, BLACK)
    for y in (12, 44):
        c.hline(34, 39, y, BLACK)
    text(c, 8, 14, "1", WHITE)
    text(c, 8, 30, "E", WHITE)
    text(c, 8, 38, "2", WHITE)
    text(c, 28, 14, "1", WHITE)
    text(c, 28, 38, "2", WHITE)
    c.save("half_h.png")


if __name__ == "__main__":
    bulb()
    filament()
    seven_segment()
    timer555()
    opamp()
    darlington()
    half_h()
