"""Draws the pictures of the meters, the buzzer, the motor with its rotor,
the signal generator, the current source and the resistor network (run it
here: python3 draw_output_pictures.py).

As in draw_electronic_pictures.py, component pictures have a white border
one pixel wide whose only other pixels are the terminal marks. The meters
have pictures of their own for the turned orientations 1, 3 and 6, so that
the scale letters stay upright.
"""
import math

from pngdraw import BLACK, GREY, RED, WHITE, YELLOW, Canvas, strip

DARK = (60, 60, 60)
LIGHT = (200, 200, 200)
BLUE = (40, 90, 200)
SILVER = (170, 170, 175)
CASE = (30, 30, 30)
COPPER = (190, 110, 40)

# Letters of three (m: five) pixels wide and five high.
GLYPHS = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "m": ["....", "##.#.", "#.#.#", "#.#.#", "#.#.#"],
    "u": ["#.#", "#.#", "#.#", "###", "#.."],
    "+": ["...", ".#.", "###", ".#.", "..."],
}


def text(c, x, y, word, colour=BLACK):
    """The word with its top-left corner at (x, y), one pixel between letters."""
    for ch in word:
        rows = GLYPHS[ch]
        for dy, row in enumerate(rows):
            for dx, px in enumerate(row):
                if px == "#":
                    c.set(x + dx, y + dy, colour)
        x += max(len(r) for r in rows) + 1


def text_width(word):
    return sum(max(len(r) for r in GLYPHS[ch]) + 1 for ch in word) - 1


# --- Meters ---

def meter(letter, name):
    """Frames 0, 1, 2: the reading in units, milli-units and micro-units."""
    words = [letter, "m" + letter, "u" + letter]
    for orientation, across in ((0, False), (1, True), (3, True), (6, False)):
        frames = []
        for word in words:
            c = Canvas(24, 24)
            if across:
                # Turned, the terminals meet the edges on the row the
                # upright picture's column 12 turns into.
                row = 12 if orientation == 1 else 11
                c.hline(0, 2, row, BLACK)
                c.hline(21, 23, row, BLACK)
            else:
                c.vline(12, 0, 2, BLACK)
                c.vline(12, 21, 23, BLACK)
            c.ring(12, 12, 9, BLACK)
            text(c, 12 - text_width(word) // 2, 10, word)
            frames.append(c)
        suffix = "" if orientation == 0 else "_o%d" % orientation
        strip(frames).save("%s%s.png" % (name, suffix))


# --- Buzzer ---

def sound_waves(c, cx, colour):
    """Two short arcs to the right of a sounder centred on (cx, 12)."""
    for r in (4, 6):
        for a in range(-40, 41, 8):
            t = math.radians(a)
            c.set(round(cx + r * math.cos(t)), round(11.5 + r * math.sin(t)), colour)


def buzzer():
    """Frame 0 silent, frame 1 sounding."""
    frames = []
    for sounding in (False, True):
        c = Canvas(24, 24)
        # The leads end at the body: a box with the sounder's dome on its
        # right-hand side.
        c.vline(12, 0, 6, BLACK)
        c.vline(12, 17, 23, BLACK)
        c.rect(7, 7, 15, 16, BLACK)
        prev = None
        for y in range(7, 17):
            dx = round(math.sqrt(max(0.0, 20.25 - (y - 11.5) ** 2)))
            if prev:
                c.line(prev[0], prev[1], 15 + dx, y, BLACK)
            prev = (15 + dx, y)
        if sounding:
            sound_waves(c, 16, RED)
        frames.append(c)
    strip(frames).save("buzzer.png")

    frames = []
    for sounding in (False, True):
        p = Canvas(24, 24)
        p.vline(12, 0, 5, RED)
        p.vline(12, 18, 23, BLACK)
        p.disc(12, 12, 6, CASE)
        p.ring(12, 12, 6, DARK)
        p.disc(12, 12, 1, LIGHT)
        if sounding:
            sound_waves(p, 14, RED)
        frames.append(p)
    strip(frames).save("buzzer_pictorial.png")


# --- Motor ---

def motor():
    """Frames 0 stopped, 1 and 2 turning one way and the other (an arrow
    round the case); the rotor is drawn over it from its own strip."""
    frames = []
    for direction in (0, 1, 2):
        c = Canvas(24, 24)
        c.vline(12, 0, 1, BLACK)
        c.vline(12, 22, 23, BLACK)
        c.ring(12, 12, 10, BLACK)
        if direction:
            # An arc below the rotor with its head at the end it turns to.
            for a in range(40, 141, 5):
                t = math.radians(a)
                c.set(round(12 + 8 * math.cos(t)), round(12 + 8 * math.sin(t)), BLUE)
            hx, sx = (18, -1) if direction == 1 else (6, 1)
            c.line(hx, 17, hx + 2 * sx, 16, BLUE)
            c.line(hx, 17, hx + sx, 19, BLUE)
        frames.append(c)
    strip(frames).save("motor.png")

    rotor = []
    for k in range(16):
        r = Canvas(12, 10, WHITE)
        r.disc(5.5, 4.5, 4, SILVER)
        t = 2 * math.pi * k / 16
        for s in (0, math.pi):
            x = round(5.5 + 4 * math.cos(t + s))
            y = round(4.5 + 4 * math.sin(t + s))
            r.line(round(5.5), round(4.5), x, y, COPPER)
        r.set(5, 4, BLACK)
        rotor.append(r)
    strip(rotor).save("motor_rotor.png")


# --- Generators ---

def vpulse():
    """Frames 0 sine, 1 square, 2 triangle."""
    frames = []
    for shape in ("sine", "square", "triangle"):
        c = Canvas(24, 24)
        c.vline(12, 0, 2, BLACK)
        c.vline(12, 21, 23, BLACK)
        c.ring(12, 12, 9, BLACK)
        text(c, 16, 1, "+", RED)
        if shape == "sine":
            prev = None
            for x in range(6, 19):
                y = round(12 - 4 * math.sin(2 * math.pi * (x - 6) / 12))
                if prev:
                    c.line(prev[0], prev[1], x, y, BLUE)
                prev = (x, y)
        elif shape == "square":
            c.hline(6, 12, 8, BLUE)
            c.vline(12, 8, 16, BLUE)
            c.hline(12, 18, 16, BLUE)
            c.vline(6, 8, 12, BLUE)
            c.vline(18, 12, 16, BLUE)
        else:
            c.line(6, 16, 12, 8, BLUE)
            c.line(12, 8, 18, 16, BLUE)
        frames.append(c)
    strip(frames).save("vpulse.png")


def current():
    c = Canvas(16, 24)
    c.vline(8, 0, 5, BLACK)
    c.vline(8, 18, 23, BLACK)
    c.ring(8, 12, 6, BLACK)
    # The current leaves by the positive terminal at the top.
    c.vline(8, 8, 16, BLACK)
    c.line(8, 8, 6, 10, BLACK)
    c.line(8, 8, 10, 10, BLACK)
    c.save("current.png")


def resistors():
    """Eight resistors across, pins 1 to 8 down the left and 9 to 16 up the
    right, so that pin k faces pin 17 - k."""
    c = Canvas(24, 128)
    c.rect(3, 1, 20, 126, GREY)
    for k in range(8):
        y = 8 + 16 * k
        c.hline(0, 6, y, BLACK)
        c.rect(7, y - 2, 16, y + 2, BLACK)
        c.hline(17, 23, y, BLACK)
    c.save("resistors.png")


if __name__ == "__main__":
    meter("A", "ammeter")
    meter("V", "voltmeter")
    buzzer()
    motor()
    vpulse()
    current()
    resistors()
