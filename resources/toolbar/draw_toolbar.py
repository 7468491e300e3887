#!/usr/bin/python3
"""Draws the main toolbar's picture strips: one 24 x 24 picture per button
in button order (delete, new, open, save, print, cut, copy, paste, undo,
redo, side pane, block contents, graph, lock, pause). toolbar_6009.png is
the normal strip, toolbar_6011.png the disabled one (grey, embossed). The
top-left pixel of each strip is its background colour. Also draws the
program's icon (../desktop/vexo.png, 48 x 48)."""
import math
import os
import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
BG = (192 / 255, 192 / 255, 192 / 255)


def line(c, pts, width=1.5):
    c.set_line_width(width)
    c.move_to(*pts[0])
    for p in pts[1:]:
        c.line_to(*p)
    c.stroke()


def page(c, fill=(1, 1, 1)):
    c.set_source_rgb(*fill)
    c.move_to(6, 3); c.line_to(15, 3); c.line_to(19, 7); c.line_to(19, 21); c.line_to(6, 21); c.close_path()
    c.fill_preserve(); c.set_source_rgb(0, 0, 0); c.set_line_width(1); c.stroke()
    line(c, [(15, 3), (15, 7), (19, 7)], 1)


def delete(c):
    c.set_source_rgb(0.8, 0, 0)
    line(c, [(5, 5), (19, 19)], 3); line(c, [(19, 5), (5, 19)], 3)


def new(c):
    page(c)
    c.set_source_rgb(0.9, 0.7, 0)
    line(c, [(3, 3), (8, 8)], 1.5); line(c, [(8, 3), (3, 8)], 1.5)


def open_(c):
    c.set_source_rgb(0.95, 0.8, 0.3)
    c.rectangle(2, 7, 15, 13); c.fill_preserve(); c.set_source_rgb(0, 0, 0); c.set_line_width(1); c.stroke()
    c.set_source_rgb(1, 0.9, 0.5)
    c.move_to(5, 11); c.line_to(22, 11); c.line_to(18, 20); c.line_to(2, 20); c.close_path()
    c.fill_preserve(); c.set_source_rgb(0, 0, 0); c.stroke()


def save(c):
    c.set_source_rgb(0.1, 0.2, 0.6)
    c.rectangle(3, 3, 18, 18); c.fill()
    c.set_source_rgb(1, 1, 1); c.rectangle(6, 3, 12, 7); c.fill()
    c.set_source_rgb(0.7, 0.7, 0.7); c.rectangle(7, 14, 10, 7); c.fill()


def print_(c):
    c.set_source_rgb(1, 1, 1); c.rectangle(7, 3, 10, 8); c.fill()
    c.set_source_rgb(0.4, 0.4, 0.4); c.rectangle(3, 10, 18, 8); c.fill()
    c.set_source_rgb(1, 1, 1); c.rectangle(7, 15, 10, 6); c.fill_preserve()
    c.set_source_rgb(0, 0, 0); c.set_line_width(1); c.stroke()


def cut(c):
    c.set_source_rgb(0, 0, 0)
    line(c, [(8, 3), (15, 15)], 1.5); line(c, [(16, 3), (9, 15)], 1.5)
    for x in (8, 16):
        c.arc(x, 18, 3, 0, 2 * math.pi); c.set_line_width(1.5); c.stroke()


def copy(c):
    for dx in (0, 6):
        c.set_source_rgb(1, 1, 1); c.rectangle(3 + dx, 3 + dx, 11, 13); c.fill_preserve()
        c.set_source_rgb(0, 0, 0); c.set_line_width(1); c.stroke()


def paste(c):
    c.set_source_rgb(0.6, 0.4, 0.2); c.rectangle(3, 5, 14, 17); c.fill()
    c.set_source_rgb(0.5, 0.5, 0.5); c.rectangle(7, 3, 6, 4); c.fill()
    c.set_source_rgb(1, 1, 1); c.rectangle(10, 10, 11, 12); c.fill_preserve()
    c.set_source_rgb(0, 0, 0); c.set_line_width(1); c.stroke()


def arrow(c, mirror):
    c.save()
    if mirror:
        c.translate(24, 0); c.scale(-1, 1)
    c.set_source_rgb(0, 0.3, 0.7)
    c.set_line_width(2.5)
    c.arc_negative(13, 14, 6, 0, math.pi * 1.1); c.stroke()
    c.move_to(2, 11); c.line_to(12, 11); c.line_to(6, 19); c.close_path(); c.fill()
    c.restore()


def sidepane(c):
    c.set_source_rgb(1, 1, 1); c.rectangle(3, 4, 18, 16); c.fill_preserve()
    c.set_source_rgb(0, 0, 0); c.set_line_width(1); c.stroke()
    c.set_source_rgb(0, 0, 0.6); c.rectangle(3, 4, 6, 16); c.fill()


def block(c):
    c.set_source_rgb(1, 1, 1); c.rectangle(3, 3, 18, 18); c.fill_preserve()
    c.set_source_rgb(0, 0, 0); c.set_line_width(1); c.stroke()
    c.set_source_rgb(0, 0.5, 0); c.rectangle(6, 9, 12, 9); c.fill()
    c.set_source_rgb(0.2, 0.2, 0.6); c.rectangle(3, 3, 18, 4); c.fill()


def graph(c):
    # A sheet of graph paper with its axes and one trace.
    c.set_source_rgb(1, 1, 1); c.rectangle(3, 3, 18, 18); c.fill_preserve()
    c.set_source_rgb(0, 0, 0); c.set_line_width(1); c.stroke()
    line(c, [(6, 5), (6, 18), (20, 18)], 1)
    c.set_source_rgb(0.8, 0, 0)
    c.set_line_width(1.5)
    c.move_to(6, 12)
    for x in range(6, 21):
        c.line_to(x, 12 - 5 * math.sin((x - 6) / 14 * 2 * math.pi))
    c.stroke()


def lock(c):
    c.set_source_rgb(0.3, 0.3, 0.3); c.set_line_width(2.5)
    c.arc(12, 10, 5, math.pi, 0); c.stroke()
    c.set_source_rgb(0.85, 0.65, 0); c.rectangle(5, 10, 14, 11); c.fill()
    c.set_source_rgb(0, 0, 0); c.rectangle(11, 13, 2, 5); c.fill()


def pause(c):
    c.set_source_rgb(0, 0, 0.5)
    c.rectangle(6, 4, 4, 16); c.fill(); c.rectangle(14, 4, 4, 16); c.fill()


PICTURES = [delete, new, open_, save, print_, cut, copy, paste,
            lambda c: arrow(c, False), lambda c: arrow(c, True), sidepane, block, graph, lock, pause]


def strip(name, disabled):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, 24 * len(PICTURES), 24)
    c = cairo.Context(surface)
    c.set_antialias(cairo.ANTIALIAS_NONE)
    c.set_source_rgb(*BG); c.paint()
    for i, draw in enumerate(PICTURES):
        c.save(); c.translate(24 * i, 0); draw(c); c.restore()
    if disabled:
        # What is drawn dark becomes the shadow grey with a white emboss
        # below and to the right; light fills fall back to the background,
        # so a filled shape keeps its outline and inner lines.
        surface.flush()
        w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
        data = surface.get_data()
        src = bytes(data)
        bg = bytes([192, 192, 192])

        def dark(o):
            b, g, r = src[o], src[o + 1], src[o + 2]
            return src[o:o + 3] != bg and 0.299 * r + 0.587 * g + 0.114 * b < 0.7 * 255
        for y in range(h):
            for x in range(w):
                o = y * stride + x * 4
                data[o:o + 3] = bg
        for y in range(h):
            for x in range(w):
                o = y * stride + x * 4
                if dark(o) and x + 1 < w and y + 1 < h:
                    o2 = (y + 1) * stride + (x + 1) * 4
                    if not dark(o2):
                        data[o2:o2 + 3] = bytes([255, 255, 255])
        for y in range(h):
            for x in range(w):
                o = y * stride + x * 4
                if dark(o):
                    data[o:o + 3] = bytes([128, 128, 128])
        surface.mark_dirty()
    surface.write_to_png(os.path.join(HERE, name))


def icon():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 48, 48)
    c = cairo.Context(surface)
    c.set_source_rgb(0.15, 0.3, 0.6)
    c.rectangle(2, 2, 44, 44); c.fill()
    c.set_source_rgb(1, 1, 1); c.set_line_width(3)
    # A battery and a lamp on one loop.
    c.rectangle(10, 12, 28, 24); c.stroke()
    c.set_source_rgb(0.15, 0.3, 0.6); c.rectangle(7, 20, 7, 8); c.fill()
    c.set_source_rgb(1, 1, 1)
    c.move_to(6, 21); c.line_to(14, 21); c.stroke()
    c.move_to(8, 27); c.line_to(12, 27); c.stroke()
    c.set_source_rgb(1, 0.85, 0.1); c.arc(38, 24, 6, 0, 2 * math.pi); c.fill()
    surface.write_to_png(os.path.join(HERE, '..', 'desktop', 'vexo.png'))


if __name__ == '__main__':
    strip('toolbar_6009.png', False)
    strip('toolbar_6011.png', True)
    icon()
