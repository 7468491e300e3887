"""Draws the pictures of the capacitors, the inductor and the transformer,
and of the switches, the float switch and the relays (run it here:
python3 draw_reactive_contact_pictures.py).

As in draw_electronic_pictures.py, a component picture has a white border
one pixel wide whose only other pixels are the terminal marks. The frames of
a switch are its contact states: 0 off or released, 1 on or pressed.
"""
from draw_electronic_pictures import BLUE, LIGHT, SILVER
from pngdraw import BLACK, GREY, RED, Canvas, strip

PLUS = RED
MINUS = BLUE
BODY = (60, 60, 70)
CREAM = (235, 225, 200)


def blob(c, x, y, colour=BLACK):
    """A contact point: a small filled square of 2 x 2 pixels."""
    c.set(x, y, colour)
    c.set(x + 1, y, colour)
    c.set(x, y + 1, colour)
    c.set(x + 1, y + 1, colour)


# --- Capacitors ---
# Plates on rows 10 and 13; the charge bars (drawn from frames 1 and 2) on
# rows 7-8 and 15-16 (first bar) and 4-5 and 18-19 (second bar), growing
# from the left over the whole width.
BAR_ROWS = ((7, 15), (4, 18))


def capacitor_plain():
    c = Canvas(24, 24)
    c.vline(12, 0, 9, BLACK)
    c.hline(3, 20, 10, BLACK)
    c.hline(3, 20, 13, BLACK)
    c.vline(12, 14, 23, BLACK)
    return c


def capacitor():
    frames = [capacitor_plain()]
    for upper, lower in ((PLUS, MINUS), (MINUS, PLUS)):
        c = capacitor_plain()
        for rows in BAR_ROWS:
            for y, colour in ((rows[0], upper), (rows[1], lower)):
                for dy in (0, 1):
                    c.hline(1, 22, y + dy, colour)
        # The leads stay visible through the bars.
        c.vline(12, 1, 9, BLACK)
        c.vline(12, 14, 22, BLACK)
        frames.append(c)
    strip(frames).save("capacitor.png")


def ecapacitor():
    c = Canvas(24, 24)
    c.vline(12, 0, 9, BLACK)
    c.hline(3, 20, 10, BLACK)          # positive plate
    c.rect(3, 12, 20, 13, BLACK, fill=BLACK)   # negative plate, solid
    c.vline(12, 14, 23, BLACK)
    c.hline(3, 7, 2, RED)              # "+"
    c.vline(5, 1, 3, RED)
    c.save("ecapacitor.png")


def inductor():
    # The terminal line runs 2 units from the left edge; the turns bulge to
    # its right.
    c = Canvas(8, 24)
    c.vline(2, 0, 3, BLACK)
    for top in (4, 8, 12, 16):
        c.set(2, top, BLACK)
        c.set(3, top, BLACK)
        c.set(4, top + 1, BLACK)
        c.set(5, top + 2, BLACK)
        c.set(4, top + 3, BLACK)
        c.set(3, top + 4, BLACK)
        c.set(2, top + 4, BLACK)
    c.vline(2, 20, 23, BLACK)
    c.save("inductor.png")


def coil(c, x, direction, top=4, turns=4):
    """Turns along column x from row `top`, bulging towards `direction`."""
    for k in range(turns):
        y = top + 4 * k
        c.set(x, y, BLACK)
        c.set(x + direction, y, BLACK)
        c.set(x + 2 * direction, y + 1, BLACK)
        c.set(x + 3 * direction, y + 2, BLACK)
        c.set(x + 2 * direction, y + 3, BLACK)
        c.set(x + direction, y + 4, BLACK)
        c.set(x, y + 4, BLACK)


def transformer():
    c = Canvas(32, 24)
    c.vline(4, 0, 3, BLACK)            # leftcoil-up
    coil(c, 4, 1)
    c.vline(4, 20, 23, BLACK)          # leftcoil-down
    c.vline(28, 0, 3, BLACK)           # rightcoil-up
    coil(c, 28, -1)
    c.vline(28, 20, 23, BLACK)         # rightcoil-down
    c.vline(14, 3, 20, BLACK)          # the core
    c.vline(17, 3, 20, BLACK)
    c.save("transformer.png")


# --- Switches ---

def spst():
    frames = []
    for on in (False, True):
        c = Canvas(24, 8)
        c.hline(0, 5, 4, BLACK)
        blob(c, 6, 4)
        c.line(7, 4, 16, 4 if on else 1, BLACK)
        blob(c, 17, 4)
        c.hline(18, 23, 4, BLACK)
        frames.append(c)
    strip(frames).save("spst.png")
    frames = []
    for on in (False, True):
        p = Canvas(24, 8)
        p.hline(0, 3, 4, GREY)
        p.rect(4, 1, 19, 6, BLACK, fill=BODY)
        p.rect(12 if on else 5, 2, 18 if on else 11, 5, BLACK, fill=LIGHT)
        p.hline(20, 23, 4, GREY)
        frames.append(p)
    strip(frames).save("spst_pictorial.png")


def spdt():
    frames = []
    for on in (False, True):
        c = Canvas(24, 24)
        c.hline(0, 5, 12, BLACK)           # common t1
        blob(c, 6, 12)
        c.line(7, 12, 16, 20 if on else 4, BLACK)
        blob(c, 17, 3)
        c.hline(18, 23, 4, BLACK)          # t3, joined when off
        blob(c, 17, 20)
        c.hline(18, 23, 20, BLACK)         # t2, joined when on
        frames.append(c)
    strip(frames).save("spdt.png")
    # Pictorial: a slide switch with the marks of the symbol; its common
    # pin is the lower right one (t2), which the knob joins to the left pin
    # (t1) when on and to the upper right one (t3) when off.
    frames = []
    for on in (False, True):
        p = Canvas(24, 24)
        p.hline(0, 3, 12, GREY)
        p.hline(20, 23, 4, GREY)
        p.hline(20, 23, 20, GREY)
        p.rect(4, 2, 19, 21, BLACK, fill=BODY)
        p.rect(6 if on else 12, 8, 11 if on else 17, 15, BLACK, fill=LIGHT)
        frames.append(p)
    strip(frames).save("spdt_pictorial.png")


def dpst():
    frames = []
    for on in (False, True):
        c = Canvas(24, 24)
        for y in (8, 16):
            c.hline(0, 5, y, BLACK)
            blob(c, 6, y)
            c.line(7, y, 16, y if on else y - 4, BLACK)
            blob(c, 17, y)
            c.hline(18, 23, y, BLACK)
        for y in range(9, 16, 3):          # the link between the blades
            c.set(12, y if on else y - 2, GREY)
        frames.append(c)
    strip(frames).save("dpst.png")


def dpdt():
    frames = []
    for on in (False, True):
        c = Canvas(24, 48)
        for common, t3, t2 in ((12, 4, 20), (36, 28, 44)):
            c.hline(0, 5, common, BLACK)
            blob(c, 6, common)
            c.line(7, common, 16, t2 if on else t3, BLACK)
            blob(c, 17, t3)
            c.hline(18, 23, t3, BLACK)
            blob(c, 17, t2)
            c.hline(18, 23, t2, BLACK)
        for y in range(16, 33, 3):
            c.set(11, y if on else y - 4, GREY)
        frames.append(c)
    strip(frames).save("dpdt.png")


def pushmake():
    frames = []
    for pressed in (False, True):
        c = Canvas(24, 12)
        c.hline(0, 5, 7, BLACK)
        blob(c, 6, 7)
        blob(c, 16, 7)
        c.hline(18, 23, 7, BLACK)
        bar = 6 if pressed else 3
        c.hline(5, 18, bar, BLACK)
        c.vline(11, 1, bar, BLACK)
        c.hline(9, 13, 1, BLACK)
        frames.append(c)
    strip(frames).save("pushmake.png")
    frames = []
    for pressed in (False, True):
        p = Canvas(24, 12)
        p.hline(0, 3, 7, GREY)
        p.rect(4, 5, 19, 10, BLACK, fill=BODY)
        p.rect(8, 3 if pressed else 1, 15, 5, BLACK, fill=RED)
        p.hline(20, 23, 7, GREY)
        frames.append(p)
    strip(frames).save("pushmake_pictorial.png")


def pushbreak():
    frames = []
    for pressed in (False, True):
        c = Canvas(24, 10)
        c.hline(0, 5, 4, BLACK)
        blob(c, 6, 3)
        blob(c, 16, 3)
        c.hline(18, 23, 4, BLACK)
        bar = 7 if pressed else 5
        c.hline(5, 18, bar, BLACK)
        c.vline(11, 1, bar, BLACK)
        c.hline(9, 13, 1, BLACK)
        frames.append(c)
    strip(frames).save("pushbreak.png")


def floatswitch():
    # Level codes 0 to 7: the float rises with the code and the reed
    # contact closes from code 6 on. Only the top 14 rows are the switch;
    # the tank below belongs to its water-level handle.
    frames = []
    for code in range(8):
        c = Canvas(24, 28)
        c.hline(0, 4, 3, BLACK)            # t1
        c.hline(0, 4, 10, BLACK)           # t2
        c.rect(5, 1, 18, 12, BLACK, fill=CREAM)
        closed = code > 5
        c.hline(7, 12, 4, BLACK)
        c.line(7, 9, 12, 5 if closed else 8, BLACK)
        # The float on its rod below the housing.
        c.vline(15, 13, 13, BLACK)
        y = 12 - min(code, 7) // 2
        c.rect(13, y, 17, y + 1, BLACK, fill=SILVER)
        frames.append(c)
    strip(frames).save("floatswitch.png")


# --- Relays ---

def relay_coil(c):
    c.hline(0, 3, 4, BLACK)
    c.hline(0, 3, 28, BLACK)
    c.vline(3, 4, 6, BLACK)
    c.vline(3, 26, 28, BLACK)
    c.rect(3, 6, 11, 26, BLACK, fill=CREAM)
    for y in range(9, 25, 4):
        c.line(4, y, 10, y + 2, BLACK)


def relay_spdt():
    frames = []
    for on in (False, True):
        c = Canvas(40, 32)
        relay_coil(c)
        c.vline(28, 0, 7, BLACK)           # common t1
        blob(c, 27, 8)
        c.line(28, 9, 28 if on else 34, 21 if on else 12, BLACK)
        c.hline(35, 39, 12, BLACK)         # t3, released
        c.vline(28, 22, 31, BLACK)         # t2, energised
        for x in range(13, 27, 3):         # the coil works the blade
            c.set(x, 16 if on else 12, GREY)
        frames.append(c)
    strip(frames).save("relay_spdt.png")


def relay_dpdt():
    frames = []
    for on in (False, True):
        c = Canvas(56, 32)
        relay_coil(c)
        # Pole 2: common on top at 28, t2 below at 20, t3 below at 36.
        c.vline(28, 0, 7, BLACK)
        blob(c, 27, 8)
        c.line(28, 10, 20 if on else 36, 21, BLACK)
        c.vline(20, 22, 31, BLACK)
        c.vline(36, 22, 31, BLACK)
        # Pole 1: common on top at 44, t2 below, t3 to the right.
        c.vline(44, 0, 7, BLACK)
        blob(c, 43, 8)
        c.line(44, 10, 44 if on else 50, 21 if on else 12, BLACK)
        c.vline(44, 22, 31, BLACK)
        c.hline(51, 55, 12, BLACK)
        for x in range(13, 43, 3):
            c.set(x, 16 if on else 13, GREY)
        frames.append(c)
    strip(frames).save("relay_dpdt.png")


if __name__ == "__main__":
    capacitor()
    ecapacitor()
    inductor()
    transformer()
    spst()
    spdt()
    dpst()
    dpdt()
    pushmake()
    pushbreak()
    floatswitch()
    relay_spdt()
    relay_dpdt()
