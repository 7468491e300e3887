#!/usr/bin/python3
"""Draws the pictures of the desktop's controls, one PNG per resource id:
5011 and 6012 the arrows of a group box's header (expanded: pointing up,
the group folds away on a click; collapsed: pointing down), 6001 and 6002
the property page's rotate buttons (anti-clockwise, clockwise), 6013 and
6014 its flip buttons (vertically, horizontally), 6015 the control
block page's picture of a block with copies on its panel; 355 the ohm
sign beside the value box of the resistive parts; 606, 624,
623 and 625 align the selection left, top, right and bottom, 615 makes it
the same size; 607, 610, 622 and 621 the text box's bold, italic,
underline and strike-out; 609 and 616 bring to front and send to back. The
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


def align(name, side):
    """Three bars of different lengths against one edge line."""
    s, c = surface(20, 20, KEY)
    c.set_source_rgb(0, 0, 0)
    c.set_line_width(1)
    bars = [(3, 12), (8, 8), (13, 10)]
    for offset, length in bars:
        if side == 'left':
            c.rectangle(4, offset, length, 3)
        elif side == 'right':
            c.rectangle(16 - length, offset, length, 3)
        elif side == 'top':
            c.rectangle(offset, 4, 3, length)
        else:
            c.rectangle(offset, 16 - length, 3, length)
    c.fill()
    c.set_source_rgb(0, 0, 0.55)
    edge = {'left': (2, 1, 2, 19), 'right': (17, 1, 17, 19), 'top': (1, 2, 19, 2), 'bottom': (1, 17, 19, 17)}[side]
    c.move_to(edge[0] + 0.5, edge[1] + 0.5)
    c.line_to(edge[2] + 0.5, edge[3] + 0.5)
    c.stroke()
    s.write_to_png(os.path.join(HERE, name))


def same_size(name):
    s, c = surface(20, 20, KEY)
    c.set_source_rgb(0, 0, 0)
    c.rectangle(3, 3, 6, 6)
    c.rectangle(11, 11, 6, 6)
    c.fill()
    c.set_source_rgb(0, 0, 0.55)
    c.set_line_width(1)
    c.rectangle(11.5, 3.5, 6, 6)
    c.rectangle(3.5, 11.5, 6, 6)
    c.stroke()
    s.write_to_png(os.path.join(HERE, name))


def letter(name, text, slant, underline=False, strike=False):
    s, c = surface(20, 20, KEY)
    c.set_source_rgb(0, 0, 0)
    c.select_font_face('Liberation Serif', cairo.FONT_SLANT_ITALIC if slant else cairo.FONT_SLANT_NORMAL,
                       cairo.FONT_WEIGHT_BOLD)
    c.set_font_size(14)
    c.move_to(5, 14)
    c.show_text(text)
    c.set_line_width(1)
    if underline:
        c.move_to(4, 17.5); c.line_to(16, 17.5); c.stroke()
    if strike:
        c.move_to(3, 9.5); c.line_to(17, 9.5); c.stroke()
    s.write_to_png(os.path.join(HERE, name))


def ohm(name):
    """The ohm sign, as the unit beside a value box (Liberation Sans)."""
    s, c = surface(12, 14, KEY)
    c.set_source_rgb(0, 0, 0)
    c.select_font_face('Liberation Sans', cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    c.set_font_size(12)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_NONE)
    c.set_font_options(options)
    extents = c.text_extents("\u03a9")
    c.move_to((12 - extents.width) / 2 - extents.x_bearing, 11)
    c.show_text("\u03a9")
    s.write_to_png(os.path.join(HERE, name))


def order(name, front):
    """Two overlapping squares; the one in front is filled."""
    s, c = surface(20, 20, KEY)
    back, fore = ((3, 3), (8, 8)) if front else ((8, 8), (3, 3))
    c.set_line_width(1)
    c.set_source_rgb(1, 1, 1)
    c.rectangle(back[0], back[1], 9, 9)
    c.fill()
    c.set_source_rgb(0, 0, 0)
    c.rectangle(back[0] + 0.5, back[1] + 0.5, 9, 9)
    c.stroke()
    c.set_source_rgb(0, 0, 0.55)
    c.rectangle(fore[0], fore[1], 10, 10)
    c.fill()
    s.write_to_png(os.path.join(HERE, name))


align("606.png", 'left')
align("624.png", 'top')
align("623.png", 'right')
align("625.png", 'bottom')
same_size("615.png")
letter("607.png", "B", False)
letter("610.png", "I", True)
letter("622.png", "U", False, underline=True)
letter("621.png", "S", False, strike=True)
order("609.png", True)
order("616.png", False)
flip("6013.png", vertical=True)
flip("6014.png", vertical=False)
block_picture("6015.png")
ohm("355.png")
