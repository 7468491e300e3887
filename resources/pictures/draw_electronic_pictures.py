"""Draws the pictures of the electronic parts of this folder: the resistive
components, the sources and rails, and the handles (run it here:
python3 draw_electronic_pictures.py).

Component pictures have a white border one pixel wide; the only pixels on
it are the terminal marks, where the leads meet the edge. A pictorial form
has the size and the marks of its symbol. Handles and rail connectors have
no terminal marks.
"""
import math

from pngdraw import BLACK, GREEN, GREY, ORANGE, RED, WHITE, YELLOW, Canvas, strip

BEIGE = (222, 196, 150)
BROWN = (140, 80, 30)
GOLD = (200, 160, 40)
DARK = (60, 60, 60)
LIGHT = (200, 200, 200)
BLUE = (40, 90, 200)
GLASS = (205, 230, 250)
WATER = (80, 150, 230)
SILVER = (170, 170, 175)
DIM = (90, 90, 90)


def arrow_head(c, x, y, dx, dy, colour=BLACK):
    """Two short strokes ending at (x, y) for a line running along (dx, dy)."""
    n = math.hypot(dx, dy)
    ux, uy = dx / n, dy / n
    for turn in (0.5, -0.5):
        ax = -ux * math.cos(turn) + uy * math.sin(turn)
        ay = -uy * math.cos(turn) - ux * math.sin(turn)
        c.line(x, y, round(x + 3 * ax), round(y + 3 * ay), colour)


# --- Resistive components ---

def resistor():
    c = Canvas(8, 24)
    c.vline(4, 0, 3, BLACK)
    c.rect(2, 4, 6, 19, BLACK)
    c.vline(4, 20, 23, BLACK)
    c.save("resistor.png")

    p = Canvas(8, 24)
    p.vline(4, 0, 4, GREY)
    p.rect(2, 5, 6, 18, BROWN, fill=BEIGE)
    for y, colour in ((7, BROWN), (9, BLACK), (11, ORANGE), (15, GOLD)):
        p.hline(3, 5, y, colour)
    p.vline(4, 19, 23, GREY)
    p.save("resistor_pictorial.png")


def vresistor():
    c = Canvas(16, 24)
    c.vline(8, 0, 3, BLACK)
    c.rect(6, 4, 10, 19, BLACK)
    c.vline(8, 20, 23, BLACK)
    c.line(2, 21, 13, 3, BLACK)
    arrow_head(c, 13, 3, 11, -18)
    c.save("vresistor.png")

    p = Canvas(16, 24)
    p.vline(8, 0, 3, GREY)
    p.rect(3, 4, 12, 19, BLACK, fill=DARK)
    p.vline(8, 6, 17, BLACK)          # the slot
    p.rect(5, 10, 11, 13, BLACK, fill=LIGHT)   # the knob
    p.vline(8, 20, 23, GREY)
    p.save("vresistor_pictorial.png")


def pot():
    c = Canvas(32, 24)
    c.vline(4, 0, 3, BLACK)
    c.rect(2, 4, 6, 19, BLACK)
    c.vline(4, 20, 23, BLACK)
    # The wiper (drawn by the slider on the sheet): an arrow onto the track.
    c.hline(8, 31, 12, BLACK)
    c.line(8, 12, 10, 10, BLACK)
    c.line(8, 12, 10, 14, BLACK)
    c.save("pot.png")


def fuse():
    frames = []
    for wire in (BLACK, RED):
        c = Canvas(24, 8)
        c.hline(0, 3, 4, BLACK)
        c.rect(4, 2, 19, 6, BLACK)
        c.hline(5, 18, 4, wire)
        c.hline(20, 23, 4, BLACK)
        frames.append(c)
    strip(frames).save("fuse.png")

    frames = []
    for wire in (DIM, ORANGE):
        p = Canvas(24, 8)
        p.hline(0, 3, 4, GREY)
        p.rect(4, 2, 6, 6, DARK, fill=SILVER)
        p.rect(17, 2, 19, 6, DARK, fill=SILVER)
        p.rect(7, 2, 16, 6, LIGHT, fill=GLASS)
        p.hline(7, 16, 4, wire)
        p.hline(20, 23, 4, GREY)
        frames.append(p)
    strip(frames).save("fuse_pictorial.png")


def ldr_symbol(c, fill=None):
    c.ring(16, 12, 8, BLACK)
    if fill is not None:
        for y in range(5, 20):
            for x in range(9, 24):
                if (x - 16) ** 2 + (y - 12) ** 2 < 7 * 7:
                    c.set(x, y, fill)
    c.rect(14, 7, 18, 16, BLACK)
    # Light falling on it from the upper left.
    for y0 in (2, 8):
        c.line(2, y0, 6, y0 + 4, BLACK)
        arrow_head(c, 6, y0 + 4, 1, 1)


def ldr():
    c = Canvas(32, 24)
    ldr_symbol(c)
    c.vline(16, 0, 6, BLACK)
    c.vline(16, 17, 23, BLACK)
    c.save("ldr.png")


def ldr_lamp():
    # Frame 0 unlit, frame 1 lit (the lamp's light fills the case from the
    # bottom up as it brightens), frame 2 dark.
    frames = []
    for inside in (WHITE, YELLOW, LIGHT):
        c = Canvas(32, 24)
        c.rect(1, 2, 30, 21, BLACK, fill=inside)
        c.ring(16, 12, 7, BLACK)
        c.rect(14, 8, 18, 16, BLACK, fill=inside)
        c.vline(16, 0, 7, BLACK)
        c.vline(16, 17, 23, BLACK)
        # The lamp in the case: a small crossed circle on the left.
        c.ring(6, 12, 3, BLACK)
        c.line(4, 10, 8, 14, BLACK)
        c.line(4, 14, 8, 10, BLACK)
        frames.append(c)
    strip(frames).save("ldr_lamp.png")


def thermistor():
    c = Canvas(16, 24)
    c.vline(8, 0, 3, BLACK)
    c.rect(6, 4, 10, 19, BLACK)
    c.vline(8, 20, 23, BLACK)
    c.line(3, 20, 13, 3, BLACK)
    c.hline(1, 3, 20, BLACK)
    c.save("thermistor.png")


# --- Sources and rails ---

def battery():
    c = Canvas(24, 24)
    c.vline(12, 0, 9, BLACK)
    c.hline(4, 20, 10, BLACK)         # long plate: positive
    c.hline(8, 16, 13, BLACK)         # short thick plate: negative
    c.hline(8, 16, 14, BLACK)
    c.vline(12, 15, 23, BLACK)
    c.hline(17, 21, 5, RED)           # "+"
    c.vline(19, 3, 7, RED)
    c.save("battery.png")

    p = Canvas(24, 24)
    p.vline(12, 0, 3, GREY)
    p.rect(10, 4, 14, 5, DARK, fill=SILVER)   # the cap
    p.rect(6, 6, 18, 20, BLACK, fill=GREEN)   # the body
    p.hline(10, 14, 10, BLACK)                # "+"
    p.vline(12, 8, 12, BLACK)
    p.hline(7, 17, 17, BLACK)                 # the band at the negative end
    p.vline(12, 21, 23, GREY)
    p.save("battery_pictorial.png")


def battery9v():
    # Both terminals on top: positive on the left, negative on the right.
    c = Canvas(32, 48)
    c.vline(8, 0, 30, BLACK)
    c.vline(24, 0, 30, BLACK)
    c.hline(8, 11, 30, BLACK)
    c.vline(12, 24, 36, BLACK)        # long plate
    c.vline(14, 27, 33, BLACK)        # short plate
    c.vline(15, 27, 33, BLACK)
    c.hline(15, 17, 30, BLACK)
    c.vline(18, 24, 36, BLACK)        # long plate
    c.vline(20, 27, 33, BLACK)        # short plate
    c.vline(21, 27, 33, BLACK)
    c.hline(21, 24, 30, BLACK)
    c.hline(2, 6, 6, RED)             # "+"
    c.vline(4, 4, 8, RED)
    c.save("battery9v.png")

    p = Canvas(32, 48)
    p.vline(8, 0, 2, GREY)
    p.vline(24, 0, 2, GREY)
    p.disc(8, 5, 2.6, SILVER)                 # round positive snap
    p.ring(8, 5, 2.6, DARK)
    p.rect(21, 3, 27, 7, DARK, fill=SILVER)   # six-sided negative snap
    p.rect(2, 8, 29, 46, BLACK, fill=DARK)
    p.rect(3, 20, 28, 32, BLACK, fill=GOLD)   # the label band
    p.hline(6, 10, 13, WHITE)                 # "+"
    p.vline(8, 11, 15, WHITE)
    p.hline(22, 26, 13, WHITE)                # "-"
    p.save("battery9v_pictorial.png")


def voltrail():
    # The supply rail: a bold bar across the lead, readable at 1:1.
    c = Canvas(8, 8)
    c.hline(1, 6, 1, BLACK)
    c.hline(1, 6, 2, BLACK)
    c.vline(4, 3, 7, BLACK)
    c.save("voltrail.png")


def earth():
    c = Canvas(26, 8)
    c.vline(13, 0, 1, BLACK)
    c.hline(3, 23, 2, BLACK)
    c.hline(7, 19, 4, BLACK)
    c.hline(10, 16, 6, BLACK)
    c.save("earth.png")


def rail_connectors():
    c = Canvas(20, 8)
    c.hline(2, 17, 4, BLACK)
    c.save("railthru.png")
    c = Canvas(20, 8)
    c.hline(2, 17, 4, BLUE)
    c.hline(2, 17, 3, BLUE)
    c.save("ctrlblockrail.png")


# --- Handles ---

def toggle():
    frames = []
    for tip in (3, 12):
        c = Canvas(16, 16)
        c.rect(4, 11, 11, 14, BLACK, fill=LIGHT)
        c.line(7, 11, tip, 3, BLACK)
        c.line(8, 11, tip + 1, 3, BLACK)
        c.disc(tip + 0.5, 2.5, 1.6, RED)
        frames.append(c)
    strip(frames).save("toggle.png")
    frames = []
    for on in (False, True):
        c = Canvas(24, 24)
        c.rect(3, 5, 20, 18, BLACK, fill=DARK)
        if on:
            c.rect(5, 7, 11, 16, BLACK, fill=LIGHT)
            c.rect(12, 7, 18, 16, BLACK, fill=GREEN)
        else:
            c.rect(5, 7, 11, 16, BLACK, fill=GREY)
            c.rect(12, 7, 18, 16, BLACK, fill=LIGHT)
        frames.append(c)
    strip(frames).save("toggle_pictorial.png")


def key():
    frames = []
    for down in (False, True):
        c = Canvas(16, 16)
        c.rect(2, 10, 13, 14, BLACK, fill=LIGHT)
        top = 6 if down else 2
        c.rect(5, top, 10, 9 if not down else 9, BLACK, fill=RED)
        frames.append(c)
    strip(frames).save("key.png")
    frames = []
    for down in (False, True):
        c = Canvas(24, 24)
        c.rect(2, 2, 21, 21, BLACK, fill=DARK)
        c.disc(11.5, 11.5, 6 if not down else 5, RED if not down else (150, 0, 0))
        frames.append(c)
    strip(frames).save("key_pictorial.png")


def latch_key():
    frames = []
    for light, pressed in ((GREY, False), (GREEN, False), (GREY, True), (GREEN, True)):
        c = Canvas(16, 14)
        c.rect(1, 1, 14, 12, BLACK, fill=LIGHT if not pressed else GREY)
        c.rect(4, 4, 11, 9, BLACK, fill=light)
        frames.append(c)
    strip(frames).save("latch_key.png")


def slider():
    track = Canvas(15, 40)
    track.rect(5, 1, 9, 38, BLACK, fill=LIGHT)
    track.vline(7, 3, 36, BLACK)
    track.save("slider_track.png")

    frames = []
    for fill in (LIGHT, BLUE):
        k = Canvas(15, 14)
        k.rect(1, 1, 13, 12, BLACK, fill=fill)
        k.hline(3, 11, 6, BLACK)
        k.hline(3, 11, 8, BLACK)
        frames.append(k)
    piece = Canvas(15, 14)
    piece.vline(5, 0, 13, BLACK)
    piece.vline(9, 0, 13, BLACK)
    for y in range(14):
        for x in range(6, 9):
            piece.set(x, y, LIGHT)
    piece.vline(7, 0, 13, BLACK)
    frames.append(piece)
    strip(frames).save("slider_knob.png")

    wiper = Canvas(6, 6)
    # Points left, at the owner of a track on its right.
    for x in range(6):
        half = x / 2.0
        for y in range(6):
            if abs(y - 2.5) <= half:
                wiper.set(x, y, BLACK)
    wiper.save("slider_wiper.png")

    large = Canvas(170, 38)
    large.rect(4, 14, 165, 23, BLACK, fill=DARK)
    for x in range(10, 165, 12):
        large.vline(x, 27, 31, BLACK)
    large.save("slider_large_track.png")
    frames = []
    for fill in (LIGHT, BLUE):
        k = Canvas(15, 38)
        k.rect(1, 6, 13, 31, BLACK, fill=fill)
        k.vline(7, 9, 28, BLACK)
        frames.append(k)
    piece = Canvas(15, 38)
    piece.rect(-1, 14, 15, 23, BLACK, fill=DARK)
    for x in range(15):
        piece.set(x, 14, BLACK)
        piece.set(x, 23, BLACK)
    frames.append(piece)
    strip(frames).save("slider_large_knob.png")


def lamp_knob():
    frames = []
    for glow in (YELLOW, (255, 255, 150)):
        k = Canvas(26, 17)
        k.disc(12, 7, 6, glow)
        k.ring(12, 7, 6, BLACK)
        k.rect(9, 13, 15, 16, BLACK, fill=GREY)
        frames.append(k)
    piece = Canvas(26, 17)
    piece.rect(5, -1, 9, 17, BLACK, fill=LIGHT)
    piece.vline(7, 0, 16, BLACK)
    frames.append(piece)
    strip(frames).save("lamp_knob.png")


def mercury():
    t = Canvas(40, 88)
    t.rect(15, 3, 21, 68, BLACK, fill=WHITE)
    t.disc(18, 75, 7, RED)
    t.ring(18, 75, 7, BLACK)
    for y in range(8, 67, 6):
        t.hline(24, 28 if (y - 8) % 12 else 31, y, BLACK)
    t.save("mercury_track.png")
    frames = []
    for pointer in (BLACK, BLUE):
        k = Canvas(40, 7)
        k.vline(15, 0, 6, BLACK)
        k.vline(21, 0, 6, BLACK)
        for x in range(16, 21):
            for y in range(0, 7):
                k.set(x, y, RED)
        for i in range(4):
            k.vline(33 + i, 3 - (3 - i), 3 + (3 - i), pointer)
        frames.append(k)
    piece = Canvas(40, 7)
    piece.vline(15, 0, 6, BLACK)
    piece.vline(21, 0, 6, BLACK)
    frames.append(piece)
    strip(frames).save("mercury_knob.png")


def water():
    frames = []
    for f in range(10):
        c = Canvas(32, 28)
        surface = 4 + (9 - f) * 2
        for y in range(surface, 27):
            c.hline(2, 29, y, WATER)
        c.vline(1, 1, 27, BLACK)
        c.vline(30, 1, 27, BLACK)
        c.hline(1, 30, 27, BLACK)
        frames.append(c)
    strip(frames).save("water_tank.png")
    frames = []
    for colour in (BLACK, BLUE, WHITE):
        k = Canvas(14, 12)
        for i in range(6):
            k.vline(2 + i, 6 - (5 - i), 5 + (5 - i), colour)
        frames.append(k)
    strip(frames).save("water_knob.png")


if __name__ == "__main__":
    resistor()
    vresistor()
    pot()
    fuse()
    ldr()
    ldr_lamp()
    thermistor()
    battery()
    battery9v()
    voltrail()
    earth()
    rail_connectors()
    toggle()
    key()
    latch_key()
    slider()
    lamp_knob()
    mercury()
    water()
