"""Draws the pictures of the rack and pinion and of the electromechanical
parts of this folder (run it here: python3 draw_machine_pictures.py).

The rack is drawn from three 24 x 12 pieces placed along its length: the
left end (frame 0), a middle piece (frame 1, repeated every 24 pixels) and
the right end (frame 2, drawn 19 pixels before the rack's end). Teeth have
a pitch of 12 pixels, the pinion's pitch line lies 4 pixels below the top
of the pieces, and at the rack's home place a gap between two teeth sits
under the pinion's lowest tooth. The pinion is the 8-tooth cog wheel.
Backgrounds are white (transparent when drawn).
"""
import math

from pngdraw import BLACK, GREY, RED, WHITE, Canvas, strip

DARK = (60, 60, 60)
METAL = (176, 180, 186)
LIGHT = (214, 218, 224)
CASE = (70, 110, 170)
COPPER = (200, 120, 60)
WIRE = (150, 80, 30)
BLUE = (40, 90, 200)


def outline(c, filled, colour):
    for (x, y) in filled:
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if (nx, ny) not in filled:
                c.set(x, y, colour)
                break


def rack_piece(x0, x1, left_cap, right_cap):
    """A piece of rack body from x0 to x1 (inclusive) with its teeth."""
    c = Canvas(24, 12)
    filled = set()
    # One column beyond each open end, so that no border is drawn where
    # the next piece joins.
    lo = x0 if left_cap else x0 - 1
    hi = x1 if right_cap else x1 + 1
    for x in range(lo, hi + 1):
        for y in range(5, 12):
            filled.add((x, y))
        # Teeth of pitch 12 centred at 3 and 15: tip 4 wide, root 8 wide.
        d = min(abs((x - 3) % 12), 12 - abs((x - 3) % 12))
        top = 2 if d <= 2 else (3 if d == 3 else (4 if d == 4 else 5))
        if left_cap and x < x0 + 2:
            top = 5
        if right_cap and x > x1 - 2:
            top = 5
        for y in range(top, 5):
            filled.add((x, y))
    for (x, y) in filled:
        c.set(x, y, METAL)
    for x in range(x0 + (1 if left_cap else 0), x1 + (0 if right_cap else 1)):
        c.set(x, 8, LIGHT)
    outline(c, filled, DARK)
    return c


def rack():
    strip([rack_piece(0, 23, True, False), rack_piece(0, 23, False, False),
           rack_piece(0, 18, False, True)]).save("rack.png")


def text_m(c, letter, x0, y0, colour):
    """A 5 x 7 capital M or G."""
    shapes = {
        "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
        "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01110"],
    }
    for j, row in enumerate(shapes[letter]):
        for i, ch in enumerate(row):
            if ch == "1":
                c.set(x0 + i, y0 + j, colour)


def machine_symbol(letter):
    """A 24 x 24 circle with its letter and leads up and down to the
    terminals; the edges stay clear (the terminals are made in code)."""
    c = Canvas(24, 24)
    c.ring(11.5, 11.5, 8.5, BLACK)
    c.vline(12, 1, 3, BLACK)
    c.vline(12, 20, 22, BLACK)
    if letter == "G":
        text_m(c, "G", 9, 8, BLACK)
    return c


def rotor_frame(size, k, colour):
    """A two-pole armature turned anticlockwise by k sixteenths of a turn."""
    c = Canvas(size, size)
    centre = (size - 1) / 2.0
    a = -2 * math.pi * k / 16
    r = size / 2.0 - 1.5
    for t in range(-int(r * 4), int(r * 4) + 1):
        d = t / 4.0
        x = centre - d * math.sin(a)
        y = centre - d * math.cos(a)
        c.set(round(x), round(y), colour)
        c.set(round(x + math.cos(a) * 0.6), round(y - math.sin(a) * 0.6), colour)
    c.disc(centre, centre, 1.2, DARK)
    return c


def direction_frames():
    frames = [Canvas(9, 9)]
    for sense in (1, -1):
        c = Canvas(9, 9)
        pts = []
        for i in range(0, 28):
            a = math.radians(40 + i * 10)
            pts.append((round(4 + 3.4 * math.cos(a)), round(4 - 3.4 * math.sin(a))))
        for (x, y) in pts:
            c.set(x, y, RED)
        # The arrow head at the end the shaft turns towards.
        if sense == 1:
            x, y = pts[-1]
            c.set(x - 1, y, RED)
            c.set(x, y - 1, RED)
        else:
            x, y = pts[0]
            c.set(x - 1, y, RED)
            c.set(x, y + 1, RED)
        frames.append(c)
    return frames


def motor_body(width, height, with_shaft):
    c = Canvas(width, height)
    c.rect(4, 10, 76, height - 4, DARK, fill=CASE)
    c.rect(76, 16, 80, height - 10, DARK, fill=METAL)
    for x in (14, 34, 54):
        c.vline(x, 12, height - 6, LIGHT)
    # Terminal tabs at x 24.
    c.rect(22, 4, 26, 10, DARK, fill=COPPER)
    c.rect(22, height - 4, 26, height - 2, DARK, fill=COPPER)
    # The window on the rotor.
    c.disc(18, 50, 10.5, WHITE)
    c.ring(18, 50, 10.5, DARK)
    if with_shaft:
        c.line(80, 13, 86, 7, DARK)
    return c


def solenoid_body(width):
    c = Canvas(width, 24)
    # The coil: windings between two cheeks, leads to the terminals at x 24.
    c.rect(8, 3, 44, 20, DARK, fill=COPPER)
    for x in range(10, 44, 3):
        c.vline(x, 4, 19, WIRE)
    c.vline(24, 1, 2, BLACK)
    c.vline(24, 21, 22, BLACK)
    # The frame the plunger runs in.
    c.hline(44, min(width - 2, 76), 9, DARK)
    c.hline(44, min(width - 2, 76), 15, DARK)
    return c


def solenoid():
    solenoid_body(100).save("solenoid.png")
    solenoid_body(75).save("solenoid_panel.png")
    p = Canvas(26, 3)
    p.rect(0, 0, 25, 2, DARK, fill=METAL)
    # The top-left pixel is the background: keep the corner clear.
    p.set(0, 0, WHITE)
    p.save("solenoid_plunger.png")


def microswitch():
    frames = []
    for closed in (False, True):
        c = Canvas(11, 24)
        c.vline(7, 1, 7, BLACK)
        c.vline(7, 16, 22, BLACK)
        c.disc(7, 16, 1.2, DARK)
        if closed:
            c.line(7, 8, 7, 15, BLACK)
        else:
            c.line(7, 8, 3, 14, BLACK)
        frames.append(c)
    strip(frames).save("microswitch_contacts.png")
    a = Canvas(8, 20)
    a.rect(1, 1, 6, 14, DARK, fill=RED)
    a.save("microswitch_actuator.png")
    h = Canvas(100, 6)
    h.rect(1, 1, 98, 4, DARK, fill=GREY)
    h.save("microswitch_housing.png")


def motors():
    body = machine_symbol("M")
    body.save("em_motor.png")
    strip([rotor_frame(12, k, BLUE) for k in range(16)]).save("em_motor_rotor.png")
    strip(direction_frames()).save("em_motor_direction.png")
    motor_body(92, 64, True).save("em_motor_pictorial.png")
    motor_body(84, 64, False).save("em_motor_panel.png")
    strip([rotor_frame(20, k, DARK) for k in range(16)]).save("em_motor_pictorial_rotor.png")
    machine_symbol("G").save("generator.png")


if __name__ == "__main__":
    rack()
    motors()
    solenoid()
    microswitch()
