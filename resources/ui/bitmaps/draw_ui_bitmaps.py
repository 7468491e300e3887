#!/usr/bin/python3
"""Draws the pictures of the desktop's controls, one PNG per resource id:
5011 and 6012 the arrows of a group box's header (expanded: pointing up,
the group folds away on a click; collapsed: pointing down), 6001 and 6002
the property page's rotate buttons (anti-clockwise, clockwise), 6013 and
6014 its flip buttons (vertically, horizontally), 6015 the control
block page's picture of a block with copies on its panel. The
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


def flip(name, vertical):
    """A filled triangle and its dashed mirror image across the axis."""
    s, c = surface(20, 20, KEY)
    c.set_source_rgb(0, 0, 0.55)
    # Drawn for the horizontal flip (mirror left to right); the vertical
    # one is the same picture turned a quarter.
    if vertical:
        c.translate(20, 0)
        c.rotate(math.pi / 2)
    c.move_to(8, 4); c.line_to(8, 16); c.line_to(2, 16); c.close_path()
    c.fill()
    c.set_line_width(1)
    c.move_to(12.5, 4.5); c.line_to(12.5, 15.5); c.line_to(17.5, 15.5); c.close_path()
    c.stroke()
    c.set_source_rgb(0.55, 0, 0)
    for y in range(1, 20, 3):
        c.rectangle(10, y, 1, 2)
    c.fill()
    s.write_to_png(os.path.join(HERE, name))


def block_picture(name):
    """A control block: its title bar over a panel with a switch and a lamp."""
    s, c = surface(64, 40, KEY)
    c.set_line_width(1)
    c.set_source_rgb(1, 1, 1)
    c.rectangle(4.5, 2.5, 55, 35)
    c.fill_preserve()
    c.set_source_rgb(0, 0, 0)
    c.stroke()
    c.set_source_rgb(0, 0, 0.55)
    c.rectangle(5, 3, 54, 8)
    c.fill()
    # The terminals on both sides.
    c.set_source_rgb(0, 0, 0)
    for y in (18, 28):
        c.move_to(0, y + 0.5); c.line_to(4, y + 0.5)
        c.move_to(60, y + 0.5); c.line_to(64, y + 0.5)
    c.stroke()
    # A switch copy (a lever) and a lamp copy (a circle with a cross).
    c.move_to(12, 28.5); c.line_to(18, 28.5); c.line_to(26, 22.5)
    c.move_to(26, 28.5); c.line_to(30, 28.5)
    c.stroke()
    c.set_source_rgb(1, 0.85, 0)
    c.arc(45, 25, 6, 0, 2 * math.pi)
    c.fill_preserve()
    c.set_source_rgb(0, 0, 0)
    c.stroke()
    c.move_to(41, 21); c.line_to(49, 29); c.move_to(49, 21); c.line_to(41, 29)
    c.stroke()
    s.write_to_png(os.path.join(HERE, name))


header_arrow("5011.png", up=True)
header_arrow("6012.png", up=False)
rotate("6001.png", clockwise=False)
rotate("6002.png", clockwise=True)
flip("6013.png", vertical=True)
flip("6014.png", vertical=False)
block_picture("6015.png")
