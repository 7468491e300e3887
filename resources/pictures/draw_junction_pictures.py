"""Draws the pictures of the junction devices and transistors of this
folder: diode, LEDs (eleven brightness frames each, schematic and
pictorial), zener diode, thyristor, NPN and PNP transistors, MOSFETs, the
phototransistor (dark and lit frames), the opto-isolator with its glow
frames, and the two flip buttons of the transistors' property page (run it
here: python3 draw_junction_pictures.py).

Component pictures have a white border one pixel wide; the only pixels on
it are the terminal marks, where the leads meet the edge.
"""
from pngdraw import BLACK, GREEN, GREY, RED, WHITE, YELLOW, Canvas, strip

DARK = (60, 60, 60)
SILVER = (170, 170, 175)
LIGHT = (200, 200, 200)
LIT = (255, 245, 170)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def triangle(c, cx, top, bottom, half, colour, fill=None, down=True):
    """A triangle pointing down (its base on row `top`, its tip at `bottom`)
    or up (its tip at `top`, its base on row `bottom`)."""
    rows = bottom - top
    for y in range(top, bottom + 1):
        w = round(half * ((bottom - y) if down else (y - top)) / rows)
        if fill is not None and w > 1:
            c.hline(cx - w + 1, cx + w - 1, y, fill)
        c.set(cx - w, y, colour)
        c.set(cx + w, y, colour)
    c.hline(cx - half, cx + half, top if down else bottom, colour)


def fill_triangle_down(c, cx, top, bottom, half, colour, fill=None):
    triangle(c, cx, top, bottom, half, colour, fill, True)


def fill_triangle_up(c, cx, top, bottom, half, colour, fill=None):
    triangle(c, cx, top, bottom, half, colour, fill, False)


def diode_symbol(c, x, fill=None):
    """Anode at the top, cathode at the bottom, on the column x."""
    c.vline(x, 0, 7, BLACK)
    fill_triangle_down(c, x, 7, 15, 6, BLACK, fill)
    c.hline(x - 6, x + 6, 16, BLACK)
    c.vline(x, 16, 23, BLACK)


def arrow_out(c, x, y, colour):
    """A short arrow up and to the right from (x, y)."""
    c.line(x, y, x + 5, y - 5, colour)
    c.hline(x + 3, x + 5, y - 5, colour)
    c.vline(x + 5, y - 5, y - 3, colour)


def arrow_in(c, x, y, colour):
    """A short arrow down and to the right ending at (x, y)."""
    c.line(x - 5, y - 5, x, y, colour)
    c.hline(x - 2, x, y, colour)
    c.vline(x, y - 2, y, colour)


# --- Diodes ---

def diode():
    c = Canvas(24, 24)
    diode_symbol(c, 12, fill=BLACK)
    c.save("diode.png")


def leds():
    for name, colour in (("led", RED), ("led_g", GREEN), ("led_y", YELLOW)):
        dim = mix(colour, DARK, 0.7)
        frames, pictorial = [], []
        for b in range(11):
            t = b / 10
            shade = mix(WHITE, colour, t)
            c = Canvas(32, 24)
            diode_symbol(c, 12, fill=shade)
            ray = mix(GREY, colour, t)
            arrow_out(c, 20, 11, ray)
            arrow_out(c, 22, 15, ray)
            frames.append(c)

            p = Canvas(32, 24)
            body = mix(dim, colour, t)
            # The dome, its rim and the two legs (the longer one the anode).
            for y in range(4, 17):
                for x in range(5, 20):
                    dy = max(0, 9 - y)
                    if (x - 12) ** 2 + dy * dy * 1.6 <= 40:
                        p.set(x, y, body)
            p.hline(4, 20, 17, mix(body, BLACK, 0.3))
            p.hline(4, 20, 18, mix(body, BLACK, 0.3))
            if b:
                p.set(10, 7, WHITE)
                p.set(10, 8, WHITE)
                for r in range(1, 1 + b // 3):
                    p.set(22 + r, 6, colour)
                    p.set(22 + r, 12, colour)
            p.vline(12, 0, 3, GREY)
            p.vline(12, 19, 23, GREY)
            pictorial.append(p)
        strip(frames).save(name + ".png")
        strip(pictorial).save(name + "_pictorial.png")


def zener():
    # Terminal 0 (the cathode side) at the top, terminal 1 at the bottom.
    c = Canvas(24, 24)
    c.vline(12, 0, 7, BLACK)
    c.hline(6, 18, 7, BLACK)
    c.vline(6, 7, 9, BLACK)
    c.vline(18, 5, 7, BLACK)
    fill_triangle_up(c, 12, 8, 16, 6, BLACK, BLACK)
    c.vline(12, 16, 23, BLACK)
    c.save("zener.png")


def thyristor():
    c = Canvas(24, 24)
    diode_symbol(c, 12, fill=BLACK)
    # The gate leaves the cathode side to the left.
    c.line(7, 16, 3, 12, BLACK)
    c.hline(0, 3, 12, BLACK)
    c.save("thyristor.png")


# --- Transistors ---

def bipolar(name, pnp):
    c = Canvas(28, 24)
    c.hline(0, 9, 12, BLACK)           # base
    c.vline(10, 5, 19, BLACK)          # base bar
    c.vline(10, 5, 19, BLACK)
    c.vline(11, 5, 19, BLACK)
    c.line(11, 9, 20, 4, BLACK)        # upper lead
    c.vline(20, 0, 4, BLACK)
    c.line(11, 15, 20, 20, BLACK)      # lower lead
    c.vline(20, 20, 23, BLACK)
    if pnp:
        # Emitter at the top, its arrow pointing into the base.
        c.hline(12, 14, 8, BLACK)
        c.vline(12, 8, 10, BLACK)
    else:
        # Emitter at the bottom, its arrow pointing out.
        c.hline(16, 18, 19, BLACK)
        c.vline(18, 16, 19, BLACK)
    c.ring(15, 12, 9, BLACK)
    c.save(name + ".png")


def mosfet(name, pchannel):
    c = Canvas(28, 24)
    c.hline(0, 7, 12, BLACK)     # gate lead
    c.vline(7, 5, 12, BLACK)     # gate plate
    for y0, y1 in ((4, 7), (10, 14), (17, 20)):
        c.vline(10, y0, y1, BLACK)
    c.hline(10, 20, 5, BLACK)    # drain
    c.vline(20, 0, 5, BLACK)
    c.hline(10, 20, 19, BLACK)   # source
    c.vline(20, 12, 23, BLACK)
    c.hline(10, 20, 12, BLACK)   # body to source
    if pchannel:
        c.line(16, 10, 18, 12, BLACK)
        c.line(16, 14, 18, 12, BLACK)
    else:
        c.line(13, 12, 15, 10, BLACK)
        c.line(13, 12, 15, 14, BLACK)
    c.save(name + ".png")


def photoq():
    # Frame 0 dark, frame 1 lit; the part shows the lit frame over a bar
    # from the bottom that grows with the light.
    frames = []
    for inside in (WHITE, LIT):
        c = Canvas(32, 24)
        for y in range(3, 22):
            for x in range(9, 30):
                if (x - 19) ** 2 + (y - 12) ** 2 <= 81:
                    c.set(x, y, inside)
        c.ring(19, 12, 9, BLACK)
        c.vline(15, 6, 18, BLACK)
        c.vline(16, 6, 18, BLACK)
        c.line(16, 9, 22, 5, BLACK)
        c.vline(22, 0, 5, BLACK)
        c.line(16, 15, 22, 19, BLACK)
        c.vline(22, 19, 23, BLACK)
        c.hline(19, 21, 19, BLACK)
        c.vline(21, 17, 19, BLACK)
        arrow_in(c, 9, 9, BLACK)
        arrow_in(c, 9, 15, BLACK)
        frames.append(c)
    strip(frames).save("photoq.png")


def isolator():
    c = Canvas(48, 32)
    c.rect(2, 3, 45, 28, GREY)
    # The LED on the left: anode at the top, cathode at the bottom.
    c.vline(8, 0, 11, BLACK)
    fill_triangle_down(c, 8, 11, 18, 5, BLACK, WHITE)
    c.hline(3, 13, 19, BLACK)
    c.vline(8, 19, 31, BLACK)
    arrow_in(c, 24, 14, BLACK)
    arrow_in(c, 24, 20, BLACK)
    # The phototransistor on the right: collector top, emitter bottom.
    c.vline(31, 9, 22, BLACK)
    c.line(31, 12, 40, 7, BLACK)
    c.vline(40, 0, 7, BLACK)
    c.line(31, 19, 40, 24, BLACK)
    c.vline(40, 24, 31, BLACK)
    c.hline(37, 39, 24, BLACK)
    c.vline(39, 21, 24, BLACK)
    c.save("isolator.png")

    # The LED's glow over the top-left corner, drawn where it is not white.
    frames = []
    for b in range(11):
        g = Canvas(24, 24)
        if b:
            glow = mix((255, 200, 200), RED, b / 10)
            for y in range(12, 18):
                w = round(5 * (18 - y) / 7)
                if w > 1:
                    g.hline(8 - w + 1, 8 + w - 1, y, glow)
            for r in range(b // 2):
                g.set(14 + r, 10 - r, glow)
        frames.append(g)
    strip(frames).save("isolator_glow.png")


def flip_buttons():
    """Bitmaps of the flip buttons: 6013 flips vertically, 6014 horizontally."""
    v = Canvas(16, 15, LIGHT)
    v.hline(1, 14, 7, GREY)
    fill_triangle_up(v, 7, 1, 5, 4, BLACK, BLACK)
    fill_triangle_down(v, 7, 9, 13, 4, BLACK, BLACK)
    v.save("flip_vertical.png")
    h = Canvas(16, 15, LIGHT)
    h.vline(7, 1, 13, GREY)
    for i in range(5):
        h.vline(1 + i, 7 - i, 7 + i, BLACK)
        h.vline(13 - i, 7 - i, 7 + i, BLACK)
    h.save("flip_horizontal.png")


if __name__ == "__main__":
    diode()
    leds()
    zener()
    thyristor()
    bipolar("npn", False)
    bipolar("pnp", True)
    mosfet("mosfetn", False)
    mosfet("mosfetp", True)
    photoq()
    isolator()
    flip_buttons()
