"""Draws the pictures of the sensor blocks, their environment scenes and the
output blocks (run it here: python3 draw_system_block_pictures.py).

Component pictures have a white border one pixel wide whose only other
pixels are the terminal marks: sensors have their output on the right,
output blocks their inputs on the left, every lead 4 units off the 8-unit
grid. Panel pictures (what a control block's panel shows) carry no marks.
The temperature, light and sound sensors have two frames: 0 digital (a
step mark), 1 analogue (a ramp mark).

Environment scenes: the thermometer's column (11 frames, empty to full),
the sun over the horizon (6 frames, night to noon), the noise meter (4
frames, quiet to loud), each with a three-frame pointer (resting, grabbed,
the blank track piece); the toggle-built handles have two frames (0 at
rest, 1 pressed or switched), the latch is 64 x 64.
"""
from pngdraw import BLACK, GREY, RED, WHITE, YELLOW, ORANGE, Canvas, strip

DARK = (60, 60, 60)
LIGHT = (210, 210, 210)
BLUE = (40, 90, 200)
SKY = (150, 200, 255)
NIGHT = (20, 30, 80)
GRASS = (40, 160, 60)
BOX = (235, 240, 250)
WOOD = (170, 120, 60)
SKIN = (230, 180, 140)
GOLD = (220, 180, 40)
CLOUD = (180, 180, 190)
GLASS = (200, 230, 240)
AMBER = (255, 235, 150)
HOT = (255, 90, 30)


def lead_right(c, y, x0):
    c.hline(x0, c.width - 1, y, BLACK)


def lead_left(c, y, x1):
    c.hline(0, x1, y, BLACK)


def box(c, x0, y0, x1, y1, fill=BOX):
    c.rect(x0, y0, x1, y1, BLACK, fill=fill)


# --- Sensors: 32 x 24, output on the right at y = 12 ---

def sensor(icon, frames=1):
    out = []
    for f in range(frames):
        c = Canvas(32, 24)
        box(c, 2, 2, 23, 21)
        icon(c)
        lead_right(c, 12, 24)
        if frames > 1:
            # frame 0 a step (digital), frame 1 a ramp (analogue), bottom right
            if f == 0:
                c.hline(17, 18, 19, BLUE)
                c.vline(19, 16, 19, BLUE)
                c.hline(19, 21, 16, BLUE)
            else:
                c.line(17, 19, 21, 15, BLUE)
        out.append(c)
    return strip(out)


def icon_pressure(c):
    c.rect(5, 15, 20, 17, BLACK, fill=GREY)
    c.vline(12, 5, 12, RED)
    c.line(10, 10, 12, 12, RED)
    c.line(14, 10, 12, 12, RED)


def icon_temp(c):
    c.rect(8, 4, 11, 14, BLACK, fill=WHITE)
    c.disc(9, 16, 3, RED)
    c.vline(9, 9, 14, RED)
    c.vline(10, 9, 14, RED)


def icon_light(c):
    c.disc(12, 11, 4, YELLOW)
    c.ring(12, 11, 4, ORANGE)
    for (x0, y0, x1, y1) in ((12, 3, 12, 5), (12, 17, 12, 19), (4, 11, 6, 11), (18, 11, 20, 11),
                             (6, 5, 7, 6), (17, 16, 18, 17), (17, 6, 18, 5), (6, 17, 7, 16)):
        c.line(x0, y0, x1, y1, ORANGE)


def icon_sound(c):
    c.rect(9, 5, 13, 12, BLACK, fill=DARK)
    c.line(7, 11, 9, 15, BLACK)
    c.line(15, 11, 13, 15, BLACK)
    c.hline(9, 13, 15, BLACK)
    c.vline(11, 15, 18, BLACK)
    c.hline(8, 14, 18, BLACK)


def icon_latch(c):
    c.disc(6, 14, 1, BLACK)
    c.disc(18, 14, 1, BLACK)
    c.line(6, 14, 16, 8, BLACK)


def icon_push(c):
    c.disc(6, 15, 1, BLACK)
    c.disc(18, 15, 1, BLACK)
    c.hline(6, 18, 11, BLACK)
    c.vline(12, 5, 11, BLACK)
    c.hline(9, 15, 5, BLACK)


def icon_coin(c):
    c.disc(12, 11, 6, GOLD)
    c.ring(12, 11, 6, DARK)
    c.vline(12, 8, 14, DARK)


def icon_reed(c):
    c.rect(4, 9, 20, 15, BLACK, fill=GLASS)
    c.hline(1, 11, 12, BLACK)
    c.hline(13, 22, 12, BLACK)
    c.set(12, 11, BLACK)


def icon_tilt(c):
    c.line(4, 17, 20, 9, BLACK)
    c.line(4, 18, 20, 10, BLACK)
    c.disc(9, 12, 2, DARK)


def icon_moisture(c):
    for (x, y) in ((8, 8), (15, 11), (9, 15)):
        c.disc(x, y + 1, 2, BLUE)
        c.set(x, y - 2, BLUE)
        c.set(x, y - 1, BLUE)


SENSORS = [
    ("pressure_sensor.png", icon_pressure, 1),
    ("temp_sensor.png", icon_temp, 2),
    ("light_sensor.png", icon_light, 2),
    ("sound_sensor.png", icon_sound, 2),
    ("latch_sensor.png", icon_latch, 1),
    ("push_sensor.png", icon_push, 1),
    ("coin_sensor.png", icon_coin, 1),
    ("reed_sensor.png", icon_reed, 1),
    ("tilt_sensor.png", icon_tilt, 1),
    ("moisture_sensor.png", icon_moisture, 1),
]


# --- Environment scenes ---

def pointer(width, height):
    """Frames: 0 resting pointer, 1 grabbed pointer, 2 the blank track piece."""
    out = []
    for f in range(3):
        c = Canvas(width, height)
        if f < 2:
            colour = BLACK if f == 0 else RED
            mid = height // 2
            for x in range(1, width - 1):
                half = max(0, (x * mid) // (width - 2))
                c.vline(x, mid - half // 2, mid + half // 2, colour)
        out.append(c)
    return strip(out)


def thermometer():
    frames = []
    for f in range(11):
        c = Canvas(30, 64)
        c.rect(10, 2, 17, 52, BLACK, fill=WHITE)
        c.disc(13, 56, 6, RED)
        c.ring(13, 56, 6, BLACK)
        top = 50 - f * 47 // 10
        for y in range(top, 53):
            c.hline(12, 15, y, RED)
        for k in range(11):
            y = 50 - k * 47 // 10
            c.hline(19, 22 if k % 5 else 25, y, BLACK)
        frames.append(c)
    return strip(frames)


def sun():
    frames = []
    for f in range(6):
        sky = tuple(NIGHT[i] + (SKY[i] - NIGHT[i]) * f // 5 for i in range(3))
        c = Canvas(68, 64, sky)
        for y in range(48, 64):
            c.hline(0, 67, y, GRASS)
        if f > 0:
            cy = 48 - f * 8
            c.disc(34, cy, 6, YELLOW)
            c.ring(34, cy, 6, ORANGE)
            if f >= 3:
                for (dx, dy) in ((0, -10), (0, 10), (-10, 0), (10, 0), (-7, -7), (7, -7), (-7, 7), (7, 7)):
                    c.set(34 + dx, cy + dy, ORANGE)
        else:
            c.disc(50, 12, 4, LIGHT)
            c.disc(52, 10, 4, NIGHT)
        c.rect(0, 0, 67, 63, BLACK)
        frames.append(c)
    return strip(frames)


def noise():
    frames = []
    for f in range(4):
        c = Canvas(67, 64)
        c.rect(6, 24, 14, 38, BLACK, fill=DARK)
        c.line(14, 24, 24, 14, BLACK)
        c.line(14, 38, 24, 48, BLACK)
        c.vline(24, 14, 48, BLACK)
        for k in range(f):
            r = 10 + 9 * k
            for y in range(31 - r, 32 + r):
                for x in range(25, 67):
                    d = ((x - 24) ** 2 + (y - 31) ** 2) ** 0.5
                    if abs(d - r) < 0.6 and abs(y - 31) < (x - 24):
                        c.set(x, y, RED if f == 3 else BLACK)
        frames.append(c)
    return strip(frames)


def two(draw, w, h):
    frames = []
    for f in range(2):
        c = Canvas(w, h)
        draw(c, f)
        frames.append(c)
    return strip(frames)


def foot(c, f):
    c.rect(2, 26, 29, 29, BLACK, fill=GREY)
    y = 14 if f else 4
    c.rect(8, y, 22, y + 10, BLACK, fill=SKIN)
    c.rect(18, y - 4 if y >= 4 else 0, 22, y, BLACK, fill=SKIN)


def coin(c, f):
    c.rect(2, 22, 21, 30, BLACK, fill=DARK)
    c.hline(8, 15, 22, WHITE)
    cy = 22 if f else 8
    c.disc(11, cy, 6, GOLD)
    c.ring(11, cy, 6, BLACK)


def push_button(c, f):
    c.rect(2, 14, 21, 21, BLACK, fill=GREY)
    top = 10 if f else 5
    c.rect(7, top, 16, 14, BLACK, fill=RED)


def latch(c, f):
    c.rect(4, 8, 28, 56, BLACK, fill=WOOD)
    c.rect(40, 24, 58, 40, BLACK, fill=GREY)
    if f:
        c.rect(20, 29, 50, 34, BLACK, fill=DARK)
        c.rect(30, 20, 34, 29, BLACK, fill=DARK)
    else:
        c.rect(12, 29, 32, 34, BLACK, fill=DARK)
        c.rect(22, 20, 26, 29, BLACK, fill=DARK)


def window(c, f):
    c.rect(2, 2, 29, 29, BLACK, fill=GLASS)
    c.vline(16, 2, 29, BLACK)
    if f:
        c.rect(17, 4, 27, 27, BLACK, fill=WHITE)
        c.line(17, 4, 27, 8, BLACK)
    c.rect(12, 12, 15, 18, BLACK, fill=RED)


def pinball(c, f):
    if f:
        c.line(2, 24, 29, 14, BLACK)
        c.line(2, 25, 29, 15, BLACK)
        c.disc(22, 13, 3, DARK)
    else:
        c.hline(2, 29, 20, BLACK)
        c.hline(2, 29, 21, BLACK)
        c.disc(15, 16, 3, DARK)
    c.vline(6, 22, 29, BLACK)
    c.vline(25, 22, 29, BLACK)


def rain(c, f):
    c.disc(11, 9, 6, CLOUD)
    c.disc(20, 10, 7, CLOUD)
    c.hline(6, 26, 15, CLOUD)
    if f:
        for x in (7, 13, 19, 25):
            c.line(x, 19, x - 2, 25, BLUE)
            c.line(x + 2, 24, x, 29, BLUE)


# --- Output blocks: inputs on the left ---

def output_block(w, h, frames, draw, inputs=(12,), output=None):
    out = []
    for f in range(frames):
        c = Canvas(w, h)
        box(c, 8, 2, w - 2, h - 3)
        draw(c, f, 8)
        for y in inputs:
            lead_left(c, y, 7)
        if output is not None:
            lead_right(c, output, w - 2)
        out.append(c)
    return strip(out)


def panel(w, h, frames, draw):
    out = []
    for f in range(frames):
        c = Canvas(w, h)
        box(c, 1, 1, w - 2, h - 2)
        draw(c, f, 1)
        out.append(c)
    return strip(out)


def heater(c, f, x):
    colour = HOT if f else DARK
    for k in range(4):
        c.rect(x + 4 + 6 * k, 8, x + 7 + 6 * k, 16, colour)
    c.hline(x + 4, x + 25, 17, colour)


def lamp(c, f, x):
    c.disc(x + 14, 10, 6, YELLOW if f else LIGHT)
    c.ring(x + 14, 10, 6, BLACK)
    c.rect(x + 11, 16, x + 17, 19, BLACK, fill=GREY)


def alarm(c, f, x):
    colour = RED if f else GREY
    c.disc(x + 12, 12, 6, colour)
    c.ring(x + 12, 12, 6, BLACK)
    c.hline(x + 6, x + 18, 17, BLACK)
    if f:
        c.line(x + 21, 6, x + 24, 4, BLACK)
        c.line(x + 21, 12, x + 25, 12, BLACK)
        c.line(x + 21, 18, x + 24, 20, BLACK)


def can(c, f, x):
    c.rect(x + 3, 3, x + 25, 20, BLACK, fill=LIGHT)
    c.hline(x + 8, x + 20, 20, WHITE)
    y = 5 + 5 * f
    c.rect(x + 10, y, x + 18, y + 8, BLACK, fill=RED)


def wheel(c, f, x):
    cx, cy = x + 18, 20
    c.disc(cx, cy, 13, DARK)
    c.disc(cx, cy, 10, LIGHT)
    import math
    for k in range(3):
        a = (f + 4 * k) * math.pi / 6
        c.line(cx, cy, cx + round(10 * math.cos(a)), cy + round(10 * math.sin(a)), BLACK)
    c.disc(cx, cy, 2, BLACK)


SEGMENTS = {
    0: "abcdef", 1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg", 5: "acdfg", 6: "acdefg", 7: "abc",
    8: "abcdefg", 9: "abcdfg", 10: "abcefg", 11: "cdefg", 12: "adef", 13: "bcdeg", 14: "adefg", 15: "aefg",
}


def digit(c, code, x, y):
    lit = SEGMENTS[code]
    bars = {
        "a": (x + 2, y, x + 9, y + 1), "g": (x + 2, y + 11, x + 9, y + 12), "d": (x + 2, y + 22, x + 9, y + 23),
        "f": (x, y + 2, x + 1, y + 10), "b": (x + 10, y + 2, x + 11, y + 10),
        "e": (x, y + 13, x + 1, y + 21), "c": (x + 10, y + 13, x + 11, y + 21),
    }
    for name, (x0, y0, x1, y1) in bars.items():
        colour = RED if name in lit else (90, 40, 40)
        for yy in range(y0, y1 + 1):
            c.hline(x0, x1, yy, colour)


def sevenseg(c, f, x):
    c.rect(x + 3, 4, x + 20, 34, BLACK, fill=(30, 10, 10))
    digit(c, f, x + 6, 7)


def sign(c, f, x):
    c.rect(44, 2, c.width - 3, 21, BLACK, fill=DARK)
    c.rect(47, 4, c.width - 6, 19, BLACK, fill=AMBER)
    c.line(x + 2, 12, 43, 12, BLACK)


def sign_panel(c, f, x):
    c.rect(3, 5, c.width - 4, c.height - 4, BLACK, fill=AMBER)


def antenna(c, f, x):
    c.vline(x + 8, 8, 26, BLACK)
    c.line(x + 4, 8, x + 8, 14, BLACK)
    c.line(x + 12, 8, x + 8, 14, BLACK)
    for k in range(f):
        r = 4 + 3 * k
        c.line(x + 11 + r, 10 - r // 2, x + 12 + r, 14, RED)
        c.line(x + 12 + r, 14, x + 11 + r, 18 + r // 2, RED)


def receiver(c, f, x):
    c.vline(x + 16, 8, 26, BLACK)
    c.line(x + 12, 8, x + 16, 14, BLACK)
    c.line(x + 20, 8, x + 16, 14, BLACK)
    for k in range(f):
        r = 4 + 3 * k
        c.line(x + 13 - r, 10 - r // 2, x + 12 - r, 14, BLUE)
        c.line(x + 12 - r, 14, x + 13 - r, 18 + r // 2, BLUE)


def receiver_block(frames):
    out = []
    for f in range(frames):
        c = Canvas(32, 32)
        box(c, 2, 2, 23, 28)
        receiver(c, f, 0)
        lead_right(c, 12, 24)
        out.append(c)
    return strip(out)


def main():
    for name, icon, frames in SENSORS:
        sensor(icon, frames).save(name)
    thermometer().save("thermometer_scene.png")
    pointer(20, 15).save("thermometer_knob.png")
    sun().save("sun_scene.png")
    pointer(20, 15).save("sun_knob.png")
    noise().save("noise_scene.png")
    pointer(13, 12).save("noise_knob.png")
    two(foot, 32, 32).save("foot_height.png")
    two(coin, 24, 32).save("coin_height.png")
    two(push_button, 24, 24).save("push_switch.png")
    two(latch, 64, 64).save("latch.png")
    two(window, 32, 32).save("window.png")
    two(pinball, 32, 32).save("pinball.png")
    two(rain, 32, 32).save("rain.png")

    output_block(40, 24, 2, heater).save("sys_heater.png")
    panel(32, 24, 2, heater).save("sys_heater_panel.png")
    output_block(40, 24, 2, lamp).save("sys_lamp.png")
    panel(32, 24, 2, lamp).save("sys_lamp_panel.png")
    output_block(40, 24, 2, alarm).save("sys_alarm.png")
    panel(32, 24, 2, alarm).save("sys_alarm_panel.png")
    output_block(40, 32, 4, can).save("sys_can.png")
    panel(32, 32, 4, can).save("sys_can_panel.png")
    output_block(136, 24, 1, sign).save("sys_sign.png")
    panel(88, 28, 1, sign_panel).save("sys_sign_panel.png")
    output_block(32, 32, 4, antenna).save("sys_transmitter.png")
    receiver_block(4).save("sys_receiver.png")
    output_block(48, 40, 12, wheel, inputs=(12, 28)).save("sys_wheel.png")
    panel(40, 40, 12, wheel).save("sys_wheel_panel.png")
    output_block(40, 40, 16, sevenseg, inputs=(4, 12, 20, 28)).save("sys_7seg.png")
    panel(32, 40, 16, sevenseg).save("sys_7seg_panel.png")


if __name__ == "__main__":
    main()
