"""Draws the pictures of the mechanical parts of this folder: the cog
wheels, the flywheel, the constant speed motor, the shaft coupling, the
marks of mechanical terminals, and the mechanical handles (run it here:
python3 draw_mechanical_pictures.py).

Angles are measured from straight up, anticlockwise on the screen. A cog
wheel of n teeth is 4n + 6 pixels wide with its pitch circle of radius 2n
about the centre; its 16 frames turn it through one tooth pitch, frame i by
i / 16 of a pitch. Backgrounds are white (transparent when drawn); no
picture here carries terminal marks: the parts place their shafts in code.
"""
import math

from pngdraw import BLACK, GREY, RED, WHITE, Canvas, strip

DARK = (60, 60, 60)
METAL = (176, 180, 186)
LIGHT = (214, 218, 224)
HUB = (110, 110, 116)
BLUE = (40, 90, 200)
BLUR = (150, 150, 160)
GREENISH = (0, 150, 60)
CASE = (70, 110, 170)


def angle_of(dx, dy):
    """The screen angle of an offset: 0 straight up, anticlockwise positive."""
    return math.atan2(-dx, -dy)


def outline(c, filled, colour):
    """Draws the border pixels of a filled set of pixels."""
    for (x, y) in filled:
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if (nx, ny) not in filled:
                c.set(x, y, colour)
                break


def cog_frame(n, turn, size):
    c = Canvas(size, size)
    centre = (size - 1) / 2.0
    pitch = 2 * math.pi / n
    R = 2 * n
    filled = set()
    for y in range(size):
        for x in range(size):
            dx, dy = x - centre, y - centre
            r = math.hypot(dx, dy)
            if r <= R - 1.5:
                filled.add((x, y))
            elif r <= R + 2.4:
                t = ((angle_of(dx, dy) - turn) % pitch) / pitch
                if t < 0.27 or t > 0.73:
                    filled.add((x, y))
    for (x, y) in filled:
        c.set(x, y, METAL)
    # Spokes between the hub and the rim, one per tooth, so the turning
    # shows at every size.
    for j in range(n):
        a = turn + j * pitch
        for k in range(4, 10 * R):
            rr = k / 10.0
            if rr > R - 4:
                break
            if rr < 4:
                continue
            if j % max(1, n // 8) == 0:
                c.set(round(centre - rr * math.sin(a)), round(centre - rr * math.cos(a)), LIGHT)
    outline(c, filled, DARK)
    c.disc(centre, centre, 2.6, HUB)
    c.set(round(centre), round(centre), BLACK)
    return c


def cog_overlay(n, size):
    """Drawn over a wheel that spins too fast to animate: a blurred rim."""
    c = Canvas(size, size)
    centre = (size - 1) / 2.0
    R = 2 * n
    for y in range(size):
        for x in range(size):
            r = math.hypot(x - centre, y - centre)
            if R - 1.5 < r <= R + 2.4 and (x + y) % 2 == 0:
                c.set(x, y, BLUR)
    return c


def cogs():
    for n, names in ((8, ["cog8.png"]), (16, ["cog16a.png", "cog16b.png"]), (24, ["cog24a.png", "cog24b.png"]),
                     (40, ["cog40a.png", "cog40b.png", "cog40c.png", "cog40d.png"])):
        size = 4 * n + 6
        pitch = 2 * math.pi / n
        frames = [cog_frame(n, pitch * i / 16, size) for i in range(16)]
        per = 16 // len(names)
        for k, name in enumerate(names):
            part = frames[k * per:(k + 1) * per]
            if k == len(names) - 1:
                part.append(cog_overlay(n, size))
            strip(part).save(name)


def flywheel():
    size = 46
    centre = (size - 1) / 2.0
    pitch = math.pi / 4
    frames = []
    for i in range(17):
        c = Canvas(size, size)
        if i == 16:
            for y in range(size):
                for x in range(size):
                    r = math.hypot(x - centre, y - centre)
                    if 6 < r < 16 and (x + y) % 2 == 0:
                        c.set(x, y, BLUR)
            frames.append(c)
            continue
        turn = pitch * i / 16
        filled = set()
        for y in range(size):
            for x in range(size):
                r = math.hypot(x - centre, y - centre)
                if 15.5 <= r <= 21.4:
                    filled.add((x, y))
                elif r <= 5.5:
                    filled.add((x, y))
        for (x, y) in filled:
            c.set(x, y, METAL)
        for j in range(8):
            a = turn + j * pitch
            for k in range(55, 156):
                rr = k / 10.0
                c.set(round(centre - rr * math.sin(a)), round(centre - rr * math.cos(a)), HUB)
        outline(c, filled, DARK)
        # A mark on the rim shows the turning.
        a = turn
        for rr in (17, 18, 19, 20):
            c.set(round(centre - rr * math.sin(a)), round(centre - rr * math.cos(a)), RED)
        c.disc(centre, centre, 2.2, BLACK)
        frames.append(c)
    strip(frames).save("flywheel.png")

    # The tool icons: the flywheel and its pressed look.
    icons = []
    for pressed in (False, True):
        c = Canvas(16, 16)
        c.ring(7.5, 7.5, 6, DARK)
        c.ring(7.5, 7.5, 5, METAL)
        for a in range(4):
            t = a * math.pi / 2 + math.pi / 4
            c.line(8, 8, round(7.5 - 4 * math.sin(t)), round(7.5 - 4 * math.cos(t)), HUB)
        if pressed:
            c.rect(0, 0, 15, 15, BLACK)
        icons.append(c)
    strip(icons).save("flywheel_tool.png")


def velocity_source():
    frames = []
    for look in range(3):
        c = Canvas(24, 24)
        c.rect(2, 4, 18, 21, DARK, fill=CASE)
        c.rect(6, 7, 17, 18, DARK, fill=LIGHT)
        if look:
            colour = RED if look == 1 else GREENISH
            # A curved arrow over the case: clockwise or anticlockwise.
            pts = [(round(10 - 6 * math.sin(a / 10.0)), round(12 - 9 * math.cos(a / 10.0))) for a in range(-8, 9)]
            for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
                c.line(x0, y0 - 9, x1, y1 - 9, colour)
            hx, hy = pts[0] if look == 1 else pts[-1]
            c.line(hx, hy - 9, hx + (2 if look == 1 else -2), hy - 9, colour)
            c.line(hx, hy - 9, hx, hy - 7, colour)
        frames.append(c)
    strip(frames).save("velsource.png")

    rotors = []
    for f in range(16):
        c = Canvas(12, 12)
        c.disc(5.5, 5.5, 4.6, METAL)
        c.ring(5.5, 5.5, 4.6, DARK)
        a = -f * 2 * math.pi / 16
        c.line(6, 6, round(5.5 - 4 * math.sin(a)), round(5.5 - 4 * math.cos(a)), BLACK)
        rotors.append(c)
    strip(rotors).save("velsource_rotor.png")


def coupling():
    c = Canvas(20, 20)
    c.line(2, 17, 17, 2, DARK)
    # The coupling sleeve across the middle of the shaft.
    for k in range(-3, 4):
        c.line(10 + k - 3, 9 + k - 3 + 6, 10 + k + 3 - 6 + 6, 9 + k + 3 - 6, METAL)
    c.line(5, 11, 8, 14, DARK)
    c.line(11, 5, 14, 8, DARK)
    c.line(5, 11, 11, 5, DARK)
    c.line(8, 14, 14, 8, DARK)
    c.line(2, 17, 17, 2, BLACK)
    c.save("coupling.png")


def terminal_marks():
    # Shaft markers: plain, with a partner; the same open (unconnected).
    frames = []
    for open_end in (False, True):
        for partner in (False, True, False):
            c = Canvas(5, 5)
            colour = RED if open_end else BLUE
            c.rect(1, 1, 3, 3, colour)
            if partner:
                c.set(2, 2, colour)
            frames.append(c)
    strip(frames).save("mech_marker.png")
    frames = []
    for side in (3, 1):
        for open_end in (False, True):
            for partner in (False, True, False):
                c = Canvas(5, 5)
                colour = RED if open_end else BLUE
                c.hline(0, 4, 2, colour)
                c.vline(0 if side == 3 else 4, 1, 3, colour)
                if partner:
                    c.set(2, 1, colour)
                frames.append(c)
    strip(frames).save("mech_linear_marker.png")
    c = Canvas(3, 3)
    c.rect(0, 0, 2, 2, RED)
    c.set(1, 1, WHITE)
    c.save("mech_open_end.png")

    # Direction arrows: none, anticlockwise, clockwise; then the same for
    # an arrow right of its shaft.
    frames = []
    for right in (False, True):
        for d in range(3):
            c = Canvas(9, 9)
            if d:
                pts = [(round(4 + 3.5 * math.cos(a / 8.0)), round(4 - 3.5 * math.sin(a / 8.0))) for a in range(0, 26)]
                for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
                    c.line(x0, y0, x1, y1, BLACK)
                hx, hy = pts[-1] if d == 1 else pts[0]
                c.line(hx, hy, hx + (1 if right else -1), hy - 2, BLACK)
                c.line(hx, hy, hx + (2 if right else -2), hy, BLACK)
            frames.append(c)
    strip(frames).save("mech_direction.png")

    # Torque levels about a shaft: an arc whose length grows with the level
    # (0 to 8), then the mask of the largest arc (white on black).
    for name, colour in (("mech_torque.png", RED), ("mech_torque_negative.png", BLUE)):
        frames = []
        for level in range(10):
            c = Canvas(19, 19, WHITE if level < 9 else BLACK)
            top = 8 if level == 9 else level
            for k in range(0, 10 * (top + 1)):
                a = k / 10.0 * (2 * math.pi / 9.5)
                for rr in (7, 8):
                    x, y = round(9 - rr * math.sin(a)), round(9 - rr * math.cos(a))
                    c.set(x, y, WHITE if level == 9 else colour)
            frames.append(c)
        strip(frames).save(name)
    # Force levels beside a rod: an arrow whose length grows with the level.
    for name, colour in (("mech_force.png", RED), ("mech_force_negative.png", BLUE)):
        frames = []
        for level in range(10):
            c = Canvas(12, 5)
            if level:
                c.hline(0, level + 1, 2, colour)
                c.line(level + 1, 2, level - 1, 0, colour)
                c.line(level + 1, 2, level - 1, 4, colour)
            frames.append(c)
        strip(frames).save(name)


def handles():
    frames = []
    for grabbed in (False, True):
        c = Canvas(7, 7)
        c.disc(3, 3, 3.2, RED if grabbed else (230, 180, 0))
        c.ring(3, 3, 3, DARK)
        frames.append(c)
    strip(frames).save("mech_knob.png")
    frames = []
    for pressed in (False, True):
        c = Canvas(12, 12)
        c.rect(1, 1, 10, 10, DARK, fill=(230, 230, 120) if not pressed else (240, 160, 60))
        c.line(3, 6, 8, 6, BLACK)
        c.line(3, 6, 5, 4, BLACK)
        c.line(3, 6, 5, 8, BLACK)
        c.line(8, 6, 6, 4, BLACK)
        c.line(8, 6, 6, 8, BLACK)
        frames.append(c)
    strip(frames).save("mech_resize.png")
    frames = []
    for look in range(3):
        c = Canvas(24, 23)
        c.rect(0, 0, 23, 22, DARK, fill=LIGHT)
        c.hline(1, 22, 11, GREY)
        for half, on in ((0, look == 1), (1, look == 2)):
            colour = RED if on else DARK
            y0 = 3 if half == 0 else 19
            tip = 3 if half == 0 else 19
            base = 8 if half == 0 else 14
            for k in range(0, 6):
                c.hline(11 - k, 12 + k, tip + (k if half == 0 else -k), colour)
            c.vline(11, base, base, colour)
            _ = y0
        frames.append(c)
    strip(frames).save("mech_direction_key.png")


if __name__ == "__main__":
    cogs()
    flywheel()
    velocity_source()
    coupling()
    terminal_marks()
    handles()
