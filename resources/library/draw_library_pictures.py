#!/usr/bin/python3
"""Draws the parts library's pictures, one 24 x 24 PNG per bitmap id of the
library table (shell/parts_library.cpp) and the probe entry's other colours
(5189, 5191, 5190). An entry shows its part class's first picture
(resources/pictures/manifest.txt; the pictorial set for the starter
entries 33950-33964) shrunk to fit; folders, probes and the loudspeaker are
drawn here, as is an entry whose class has no picture. White is the clear
colour: the pictures stand on white and the page makes white transparent.

Run from anywhere: python3 resources/library/draw_library_pictures.py"""
import os
import re

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SIZE = 24
# The probe entry's picture for the colour slot the next probe takes, and
# the slot colours of the scope's traces.
PROBE_BITMAPS = {5187: (0.85, 0.0, 0.0), 5189: (0.0, 0.55, 0.0), 5191: (0.0, 0.0, 0.85), 5190: (0.8, 0.6, 0.0)}
PROBE_COMMAND = 32793
LOUDSPEAKER_COMMAND = 33505


def read_table():
    text = open(os.path.join(ROOT, "shell", "parts_library.cpp"), encoding="utf-8").read()
    body = text[text.index("kTable[]"):]
    body = body[:body.index("};")]
    return [tuple(int(v) for v in m.groups())
            for m in re.finditer(r"\{(\d+), (\d+), (\d+), (\d+)\}", body)]


def read_registry():
    text = open(os.path.join(ROOT, "core", "registry.cpp"), encoding="utf-8").read()
    classes = {}
    for m in re.finditer(r'\{(\d+), "(\w+)", (nullptr|"(\w+)")', text):
        command, cls, replacement = int(m.group(1)), m.group(2), m.group(4)
        classes.setdefault(command, replacement or cls)
    return classes


def read_manifest():
    sets, first = {}, {}
    for line in open(os.path.join(ROOT, "resources", "pictures", "manifest.txt"), encoding="utf-8"):
        words = line.split("#", 1)[0].split()
        if len(words) < 8:
            continue
        cls, number, name, width, height = words[0], int(words[1]), words[2], int(words[3]), int(words[4])
        keys = dict(w.split("=", 1) for w in words[8:] if "=" in w)
        sets[number] = (name, width, height, keys)
        if cls != "-" and cls not in first:
            first[cls] = number
    return sets, first


def canvas():
    s = cairo.ImageSurface(cairo.FORMAT_RGB24, SIZE, SIZE)
    c = cairo.Context(s)
    c.set_source_rgb(1, 1, 1)
    c.paint()
    return s, c


def shrink(path, width, height):
    """The first frame of a picture strip, fitted into 22 x 22 on white."""
    picture = cairo.ImageSurface.create_from_png(path)
    s, c = canvas()
    scale = min(22.0 / width, 22.0 / height, 1.0)
    c.translate((SIZE - width * scale) / 2, (SIZE - height * scale) / 2)
    c.scale(scale, scale)
    c.rectangle(0, 0, width, height)
    c.clip()
    c.set_source_surface(picture, 0, 0)
    c.get_source().set_filter(cairo.FILTER_GOOD)
    c.paint()
    return s


def folder(hue):
    s, c = canvas()
    c.set_line_width(1)
    c.move_to(2.5, 6.5)
    c.line_to(9.5, 6.5)
    c.line_to(11.5, 8.5)
    c.line_to(21.5, 8.5)
    c.line_to(21.5, 19.5)
    c.line_to(2.5, 19.5)
    c.close_path()
    c.set_source_rgb(*hue)
    c.fill_preserve()
    c.set_source_rgb(0.25, 0.2, 0.05)
    c.stroke()
    return s


def probe(colour):
    s, c = canvas()
    c.set_line_width(2)
    c.set_source_rgb(*colour)
    c.move_to(4, 20)
    c.line_to(11, 13)
    c.stroke()
    c.rectangle(10, 5, 9, 9)
    c.fill()
    c.set_source_rgb(0, 0, 0)
    c.set_line_width(1)
    c.move_to(2.5, 21.5)
    c.line_to(5.5, 18.5)
    c.stroke()
    return s


def loudspeaker():
    s, c = canvas()
    c.set_source_rgb(0, 0, 0)
    c.set_line_width(1)
    c.rectangle(3.5, 8.5, 5, 7)
    c.stroke()
    c.move_to(8.5, 8.5)
    c.line_to(14.5, 3.5)
    c.line_to(14.5, 20.5)
    c.line_to(8.5, 15.5)
    c.close_path()
    c.stroke()
    for r in (4, 7):
        c.arc(15, 12, r, -0.7, 0.7)
        c.stroke()
    return s


def lettered(text):
    """An entry whose class has no picture yet: its initials in a box."""
    s, c = canvas()
    c.set_source_rgb(0.3, 0.3, 0.3)
    c.set_line_width(1)
    c.rectangle(2.5, 4.5, 19, 15)
    c.stroke()
    c.select_font_face("Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    c.set_font_size(9)
    ext = c.text_extents(text)
    c.move_to((SIZE - ext.width) / 2 - ext.x_bearing, (SIZE - ext.height) / 2 - ext.y_bearing)
    c.show_text(text)
    return s


def flat(surface):
    """No grey edge pixels near white: the page makes white clear, so
    anti-aliased near-white would show as a halo; they become white."""
    data = surface.get_data()
    for i in range(0, len(data), 4):
        if data[i] > 240 and data[i + 1] > 240 and data[i + 2] > 240:
            data[i] = data[i + 1] = data[i + 2] = 255
    surface.mark_dirty()
    return surface


def main():
    table = read_table()
    classes = read_registry()
    sets, first = read_manifest()
    folder_hues = [(1.0, 0.85, 0.35), (0.95, 0.75, 0.3)]
    made = {}
    depth_hue = 0
    for folder_text, bitmap, children, command in table:
        if bitmap in made:
            continue
        if folder_text:
            made[bitmap] = folder(folder_hues[depth_hue % 2])
            depth_hue += 1
        elif command == PROBE_COMMAND:
            continue
        elif command == LOUDSPEAKER_COMMAND:
            made[bitmap] = loudspeaker()
        else:
            cls = classes.get(command)
            number = first.get(cls) if cls else None
            if number is not None and 33950 <= command <= 33964 and "pictorial" in sets[number][3]:
                number = int(sets[number][3]["pictorial"])
            path = os.path.join(ROOT, "resources", "pictures", sets[number][0]) if number is not None else None
            if path and os.path.exists(path):
                made[bitmap] = shrink(path, sets[number][1], sets[number][2])
            else:
                words = re.findall(r"[A-Z0-9]", (cls or "?")[1:]) or ["?"]
                made[bitmap] = lettered("".join(words[:2]))
    for bitmap, colour in PROBE_BITMAPS.items():
        made[bitmap] = probe(colour)
    for bitmap, surface in sorted(made.items()):
        flat(surface).write_to_png(os.path.join(HERE, f"{bitmap}.png"))
    print(f"{len(made)} pictures in {HERE}")


if __name__ == "__main__":
    main()
