#!/usr/bin/python3
"""Draws the design view's own pointer shapes: one 32 x 32 PNG with an
alpha channel per cursor code (cursor_NN.png), and cursors.txt with one row
per picture: code, file name, hotspot x, hotspot y. Codes 1, 18 and 22 to 24
are the system's arrow and sizing shapes and have no picture here. Codes
118 and 254 are the movie player's: a zoomed movie dragged, and a button.

Every shape is black on white with a white rim, so it reads on a white page
and on a dark part alike; colour marks only what the pointer will do (green
may, red may not)."""
import math
import os
import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
BLACK = (0, 0, 0)
WHITE = (1, 1, 1)
RED = (0.85, 0, 0)
GREEN = (0, 0.6, 0)
BLUE = (0.1, 0.3, 0.8)


def outlined(c, path, fill=WHITE, stroke=BLACK, width=1.0):
    """Fills a path drawn by `path(c)` and strokes it with a white halo."""
    path(c)
    c.set_source_rgb(*WHITE); c.set_line_width(width + 2); c.stroke_preserve()
    c.set_source_rgb(*fill); c.fill_preserve()
    c.set_source_rgb(*stroke); c.set_line_width(width); c.stroke()


def arrow_path(c, x=1, y=1, s=1.0):
    pts = [(0, 0), (0, 16), (4, 12), (7, 19), (10, 18), (7, 11), (12, 11)]
    c.move_to(x + pts[0][0] * s, y + pts[0][1] * s)
    for px, py in pts[1:]:
        c.line_to(x + px * s, y + py * s)
    c.close_path()


def arrow(c):
    outlined(c, arrow_path, WHITE, BLACK)


def badge(c, cx, cy, r, colour):
    c.arc(cx, cy, r + 1, 0, 2 * math.pi); c.set_source_rgb(*WHITE); c.fill()
    c.arc(cx, cy, r, 0, 2 * math.pi); c.set_source_rgb(*colour); c.fill()


def plus(c, cx, cy, r, colour=WHITE, width=2):
    c.set_source_rgb(*colour); c.set_line_width(width)
    c.move_to(cx - r, cy); c.line_to(cx + r, cy); c.move_to(cx, cy - r); c.line_to(cx, cy + r); c.stroke()


def cross(c, cx, cy, r, colour=WHITE, width=2):
    c.set_source_rgb(*colour); c.set_line_width(width)
    c.move_to(cx - r, cy - r); c.line_to(cx + r, cy + r); c.move_to(cx + r, cy - r); c.line_to(cx - r, cy + r); c.stroke()


def no_sign(c, cx, cy, r, width=3):
    c.set_source_rgb(*WHITE); c.set_line_width(width + 2)
    c.arc(cx, cy, r, 0, 2 * math.pi); c.stroke()
    c.set_source_rgb(*RED); c.set_line_width(width)
    c.arc(cx, cy, r, 0, 2 * math.pi); c.stroke()
    d = r * math.sqrt(0.5)
    c.move_to(cx - d, cy - d); c.line_to(cx + d, cy + d); c.stroke()


def check(c, x, y, colour=GREEN):
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, col in ((5, WHITE), (3, colour)):
        c.set_source_rgb(*col); c.set_line_width(width)
        c.move_to(x, y); c.line_to(x + 3, y + 3); c.line_to(x + 9, y - 4); c.stroke()


def pencil(c):
    # A pencil leaning down to the left, its point on (1, 30).
    c.save()
    c.translate(1, 30); c.rotate(-math.pi / 4)
    def body(c):
        c.move_to(0, 0); c.line_to(6, -3); c.line_to(26, -3); c.line_to(26, 3); c.line_to(6, 3); c.close_path()
    outlined(c, body, (1, 0.85, 0.2))
    c.set_source_rgb(*BLACK); c.move_to(0, 0); c.line_to(2.5, -1.2); c.line_to(2.5, 1.2); c.close_path(); c.fill()
    c.set_source_rgb(0.95, 0.6, 0.6); c.rectangle(22, -2.5, 3.5, 5); c.fill()
    c.restore()


def hand(c, fingers_up, closed=False, pointing=False):
    """A right hand seen from its back: a palm and four fingers; pointing
    raises the index finger only, closed folds them all."""
    def shape(c):
        c.new_path()
        # Palm.
        c.move_to(8, 17); c.line_to(8, 27); c.curve_to(8, 30, 11, 31, 14, 31); c.line_to(21, 31)
        c.curve_to(25, 31, 27, 28, 27, 25); c.line_to(27, 17); c.close_path()
    outlined(c, shape)
    tops = [4, 2, 3, 6] if fingers_up else [13, 13, 13, 14]
    if pointing:
        tops = [1, 13, 13, 14]
    for i, top in enumerate(tops):
        x = 9 + i * 4.5
        def finger(c, x=x, top=top):
            c.new_path()
            c.move_to(x, 19); c.line_to(x, top + 2); c.arc(x + 2, top + 2, 2, math.pi, 0); c.line_to(x + 4, 19)
        outlined(c, finger)
    # Thumb.
    def thumb(c):
        c.new_path()
        if closed:
            c.move_to(8, 20); c.line_to(4, 17); c.arc(4, 19, 2, -math.pi / 2, math.pi / 2); c.line_to(8, 25)
        else:
            c.move_to(8, 21); c.line_to(2, 14); c.arc(3.5, 12.5, 2, math.pi * 0.75, math.pi * 1.75); c.line_to(10, 18)
    outlined(c, thumb)


def move(c):
    # Four arrows out of the centre.
    def shape(c):
        c.new_path()
        for k in range(4):
            a = k * math.pi / 2
            def p(u, v):
                return 16 + u * math.cos(a) - v * math.sin(a), 16 + u * math.sin(a) + v * math.cos(a)
            pts = [p(2, -2), p(9, -2), p(9, -5), p(15, 0), p(9, 5), p(9, 2), p(2, 2)]
            if k == 0:
                c.move_to(*pts[0])
            for q in pts[1:]:
                c.line_to(*q)
            # The next arm starts where this one ends, rotated.
        c.close_path()
    outlined(c, shape)


def refused(c):
    no_sign(c, 16, 16, 11, 4)


def arrow_with(c, mark):
    arrow(c)
    mark(c)


def magnifier(c, sign):
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    c.set_source_rgb(*WHITE); c.set_line_width(7); c.move_to(19, 19); c.line_to(29, 29); c.stroke()
    c.set_source_rgb(*BLACK); c.set_line_width(4); c.move_to(19, 19); c.line_to(29, 29); c.stroke()
    c.arc(12, 12, 9, 0, 2 * math.pi); c.set_source_rgb(*WHITE); c.fill_preserve()
    c.set_source_rgb(*BLACK); c.set_line_width(2); c.stroke()
    c.set_source_rgb(*BLUE); c.set_line_width(2)
    c.move_to(7, 12); c.line_to(17, 12); c.stroke()
    if sign == '+':
        c.move_to(12, 7); c.line_to(12, 17); c.stroke()


def target(c):
    c.set_line_width(3); c.set_source_rgb(*WHITE)
    c.arc(16, 16, 8, 0, 2 * math.pi); c.stroke()
    for a, b in (((16, 2), (16, 12)), ((16, 20), (16, 30)), ((2, 16), (12, 16)), ((20, 16), (30, 16))):
        c.move_to(*a); c.line_to(*b); c.stroke()
    c.set_line_width(1); c.set_source_rgb(*BLACK)
    c.arc(16, 16, 8, 0, 2 * math.pi); c.stroke()
    for a, b in (((16.5, 2), (16.5, 12)), ((16.5, 20), (16.5, 30)), ((2, 16.5), (12, 16.5)), ((20, 16.5), (30, 16.5))):
        c.move_to(*a); c.line_to(*b); c.stroke()
    c.set_source_rgb(*RED); c.rectangle(15, 15, 3, 3); c.fill()


def rotate(c):
    # A round arrow, for turning a knob or a wheel.
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, col in ((6, WHITE), (3, BLACK)):
        c.set_source_rgb(*col); c.set_line_width(width)
        c.arc(16, 16, 10, math.pi * 0.1, math.pi * 1.6); c.stroke()
    def head(c):
        c.new_path(); c.move_to(17, 0); c.line_to(26, 6); c.line_to(17, 12); c.close_path()
    outlined(c, head, BLACK)
    c.set_source_rgb(*BLACK); c.rectangle(15, 15, 3, 3); c.fill()


def question(c):
    arrow(c)
    badge(c, 23, 22, 7, BLUE)
    c.set_source_rgb(*WHITE)
    c.select_font_face('Sans', cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    c.set_font_size(11); c.move_to(19.5, 26); c.show_text('?')


def text_info(c):
    arrow(c)
    badge(c, 23, 22, 7, BLUE)
    c.set_source_rgb(*WHITE); c.rectangle(22, 20, 2.2, 6); c.fill(); c.rectangle(22, 16.5, 2.2, 2); c.fill()


# code: (name, drawing, hotspot)
CURSORS = {
    2: ('info', text_info, (1, 1)),
    3: ('move', move, (16, 16)),
    4: ('refused', refused, (16, 16)),
    5: ('no-drop', lambda c: arrow_with(c, lambda c: no_sign(c, 23, 23, 6, 2.5)), (1, 1)),
    6: ('point', lambda c: hand(c, True, pointing=True), (11, 1)),
    7: ('delete-drop', lambda c: arrow_with(c, lambda c: (badge(c, 23, 23, 7, RED), cross(c, 23, 23, 3.5))), (1, 1)),
    8: ('delete', lambda c: (cross(c, 16, 16, 11, WHITE, 7), cross(c, 16, 16, 11, RED, 4)), (16, 16)),
    9: ('pencil', pencil, (1, 30)),
    10: ('pencil-add', lambda c: (pencil(c), badge(c, 25, 7, 6, GREEN), plus(c, 25, 7, 3.5)), (1, 30)),
    11: ('target', target, (16, 16)),
    12: ('wire', lambda c: (pencil(c), check(c, 19, 8)), (1, 30)),
    13: ('no-wire', lambda c: (pencil(c), no_sign(c, 24, 8, 6, 2.5)), (1, 30)),
    14: ('rotate', rotate, (16, 16)),
    15: ('add', lambda c: arrow_with(c, lambda c: (badge(c, 23, 23, 7, GREEN), plus(c, 23, 23, 4))), (1, 1)),
    16: ('copy-drop', lambda c: arrow_with(c, lambda c: (badge(c, 23, 23, 7, BLUE), plus(c, 23, 23, 4))), (1, 1)),
    17: ('open-hand-point', lambda c: hand(c, True, pointing=True), (11, 1)),
    19: ('grabbed', lambda c: hand(c, False, closed=True), (16, 18)),
    20: ('click', lambda c: hand(c, True, pointing=True), (11, 1)),
    21: ('grab', lambda c: hand(c, True), (16, 16)),
    25: ('help', question, (1, 1)),
    26: ('zoom-in', lambda c: magnifier(c, '+'), (12, 12)),
    27: ('zoom-out', lambda c: magnifier(c, '-'), (12, 12)),
    # The movie player's own: dragging a zoomed movie, and over a button.
    118: ('movie-drag', lambda c: (hand(c, True), badge(c, 26, 6, 5, BLUE)), (16, 16)),
    254: ('movie-button', lambda c: (hand(c, True, pointing=True), badge(c, 25, 8, 5, GREEN)), (11, 1)),
}


def main():
    rows = ['# code file hotspot-x hotspot-y (drawn by draw_cursors.py)']
    for code, (name, draw, (hx, hy)) in sorted(CURSORS.items()):
        surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 32, 32)
        c = cairo.Context(surface)
        draw(c)
        file = 'cursor_%02d.png' % code
        surface.write_to_png(os.path.join(HERE, file))
        rows.append('%d %s %d %d  %s' % (code, file, hx, hy, name))
    with open(os.path.join(HERE, 'cursors.txt'), 'w') as f:
        f.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
