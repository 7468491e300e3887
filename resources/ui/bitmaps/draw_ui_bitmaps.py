#!/usr/bin/python3
"""Draws the pictures of the desktop's controls, one PNG per resource id:
5011 and 6012 the arrows of a group box's header (expanded: pointing up,
the group folds away on a click; collapsed: pointing down), 6001 and 6002
the property page's rotate buttons (anti-clockwise, clockwise). The
top-left pixel of each picture is its transparent colour: the header
arrows stand on the header's face (229, 229, 229), the button pictures on
magenta, which the buttons show as their face. Drawn without
anti-aliasing, so that only the transparent colour is replaced."""
import math
import os
import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER_FACE = (229 / 255, 229 / 255, 229 / 255)
KEY = (1, 0, 1)


def surface(w, h, background):
    s = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    c = cairo.Context(s)
    c.set_antialias(cairo.ANTIALIAS_NONE)
    c.set_source_rgb(*background)
    c.paint()
    return s, c


def header_arrow(name, up):
    s, c = surface(16, 16, HEADER_FACE)
    c.set_source_rgb(0.25, 0.25, 0.25)
    for dy in (0, 5):
        if up:
            c.move_to(3, 9 + dy - 2); c.line_to(8, 4 + dy - 2); c.line_to(13, 9 + dy - 2)
        else:
            c.move_to(3, 4 + dy); c.line_to(8, 9 + dy); c.line_to(13, 4 + dy)
        c.set_line_width(2)
        c.stroke()
    s.write_to_png(os.path.join(HERE, name))


def rotate(name, clockwise):
    s, c = surface(20, 20, KEY)
    c.set_source_rgb(0, 0, 0.55)
    c.set_line_width(2)
    cx, cy, r = 10, 11, 6
    # Three quarters of a circle, open at the top, with an arrow head at
    # the end the rotation runs to.
    if clockwise:
        c.arc(cx, cy, r, math.radians(-60), math.radians(200))
        end = math.radians(-60)
        tip = (cx + r * math.cos(end), cy + r * math.sin(end))
        head = [(tip[0] - 4, tip[1] - 3), (tip[0] + 2, tip[1] - 3), (tip[0] + 1, tip[1] + 3)]
    else:
        c.arc_negative(cx, cy, r, math.radians(240), math.radians(-20))
        end = math.radians(240)
        tip = (cx + r * math.cos(end), cy + r * math.sin(end))
        head = [(tip[0] + 4, tip[1] - 3), (tip[0] - 2, tip[1] - 3), (tip[0] - 1, tip[1] + 3)]
    c.stroke()
    c.move_to(*head[0])
    for p in head[1:]:
        c.line_to(*p)
    c.close_path()
    c.fill()
    s.write_to_png(os.path.join(HERE, name))


header_arrow("5011.png", up=True)
header_arrow("6012.png", up=False)
rotate("6001.png", clockwise=False)
rotate("6002.png", clockwise=True)
