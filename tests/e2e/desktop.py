#!/usr/bin/python3
"""The desktop program end to end, as a user starts it, with an empty
settings folder, driven through the accessibility tree (dogtail) and the
X pointer (xdotool); screenshots are kept in OUT_DIR.

First run: `vexo -desktop DESIGN` opens the design in its own tab and draws
it; File > New adds a tab; File > Exit ends with 0. Started again with the
pointer resting on a toolbar button, it opens the design with nothing from
GTK on standard error.

Second run, as a new user builds a circuit: `vexo -desktop`; File > New;
Insert > battery and Insert > resistor, each dropped by a click; an
intermediate File > Save As whose XML form gives the terminals' places;
two wires dragged from terminal to terminal; current arrows appear once
the loop closes; Edit > Undo takes the last wire away (the arrows go),
Edit > Redo brings it back; the wired resistor dragged to another place
keeps its wires; File > Save As; File > Exit. The saved design
converts to a grammar-valid document with two links, and vexo-bench gives
the battery's voltage over the resistance as the current.

Every wait is on a condition (a tab, a file, pixels on the screen) with a
time limit; nothing waits a fixed time for the program.

Third run: `vexo -desktop` on the Flash viewer example shows the movie in
its player window "Flasky" over the design, and the movie moves.

Properties run: the voltage divider's 4.7k resistor is clicked, its page
shows in the side pane, "22" is typed into its value box; the design
saved then converts with the resistor at 22k.

Edits run: the value label's in-place edit takes "330R" and "1M" on
Enter, Escape brings the value back, and File > Exit after an unsaved edit,
answered No, ends cleanly; every part of the motor and cog train is
reached by scrolling (the tiles seen make up what vexo-render draws);
F1 shows the help page rendered; a blown fuse, selected and hit with the
delete tool, is replaced.

Page-edit run: a new user opens a copy of the voltage divider, clicks the
10k resistor, types 33 into the value box of its page and presses Enter:
the tab shows "*"; Ctrl+S with the focus still in the box saves it; then
"47" and Enter marks it again; a click on its value label opens the
editor with the number selected, "56" replaces it, and File > Exit with the
editor still open asks to save (Yes saves); the saved copy converts with
the resistor at 56k.

Paste run: on a copy of the voltage divider a new user clicks the 4.7k
resistor, presses Ctrl+C, then Ctrl+V with the pointer over free space; the
copy follows the pointer and a click puts it down: the tab shows "*", and
File > Exit asks to save (Yes): the saved copy holds three resistors.

Parts run: on the voltage divider a new user walks the Parts page with the
arrow keys to "Resistor" (which adds nothing), clicks it, and a click on
the sheet puts the resistor down; the design saved then converts with
three resistors.

Insert run: in a new, unsaved design Insert > General > Picture opens the
file chooser and the picked bitmap is dropped onto the sheet, and Insert >
General > Flash viewer does the same with examples/flash-viewer.swf, whose
movie plays over the design once a click has put the viewer down (not while
it is held); the design saved names both files.

Gears run: on a copy of the motor and cog train a new user clicks the
large cog and picks 16 in the right teeth box of its Gears page; the
program goes on, the pair is drawn smaller with the motor's shaft and the
chain still on it, File > Save writes the copy, which converts as the
example does and steps with the shafts turning at 2 : 1.

Quit run: a copy of the red LED and one of the voltage divider open; in
the divider the 4.7k is deleted and the 10k clicked; the LED's tab is
clicked and everything selected; Ctrl+Q asks about the divider alone, with
the divider shown, and Yes saves it: the program ends with 0 and the saved
divider holds only the 10k.

Flowchart run: on a copy of the blinking-LED flowchart, running, a new
user drags the lower "Wait 0.5s" block 100 pixels to the right; the lines
follow, the flowchart goes on, and the copy saved with File > Save still
blinks its LED under vexo-bench.

usage: desktop.py VEXO SOURCE_DIR OUT_DIR [VEXO_BENCH] [--only open|build|flash|properties|page-edit|paste|edits|parts|insert|gears|quit-two|flowchart]
       (under tests/gui/run_gui.sh)"""
import os
import re
import subprocess
import sys
import time

import dogtail.config
dogtail.config.config.checkForA11y = False
dogtail.config.config.searchCutoffCount = 20
dogtail.config.config.defaultDelay = 0.1
dogtail.config.config.actionDelay = 0.1
import dogtail.tree  # noqa: E402
from gi.repository import Atspi  # noqa: E402

# A program busy with other work (or a machine busy with other programs)
# can take longer than the accessibility library's 800 ms to answer a
# question about its tree: give it as long as the waits below allow.
Atspi.set_timeout(30000, -1)

args = sys.argv[1:]
only = None
if '--only' in args:
    i = args.index('--only')
    only = args[i + 1]
    del args[i:i + 2]
vexo, source, out = args[0], args[1], args[2]
bench = args[3] if len(args) > 3 else os.path.join(os.path.dirname(vexo), 'tools', 'vexo-bench')
os.makedirs(out, exist_ok=True)
design = os.path.join(source, 'examples', 'voltage-divider.wzn')
grammar = os.path.join(source, 'export', 'vexo-document.rng')
failures = []
ARROW = 'rgb(220,0,0)'  # the colour of the current arrows on the leads
# The middle of the lower "Wait 0.5s" block of examples/flowchart-blink.wzn
# on the page.
BLINK_LOWER_WAIT = (200, 355)


STARTED = time.monotonic()


def check(cond, what):
    # The seconds since the script began show, after a failure on a loaded
    # machine, which wait ran out.
    print(('ok   ' if cond else 'FAIL ') + '[%.0fs] ' % (time.monotonic() - STARTED) + what, flush=True)
    if not cond:
        failures.append(what)
    return cond


# A loaded machine (every processor busy beside the sanitizer build) can
# take several times as long as an idle one to handle an event and step
# the design: every deadline is stretched by this factor.
PATIENCE = int(os.environ.get('VEXO_E2E_PATIENCE', '5'))


def wait_for(probe, seconds, poll=0.1, stretch=True):
    """Calls probe until it answers something true or the time is up,
    stretched unless the caller goes on either way."""
    end = time.monotonic() + seconds * (PATIENCE if stretch else 1)
    while True:
        try:
            value = probe()
        except Exception:  # the tree may change under us
            value = None
        if value or time.monotonic() > end:
            return value
        time.sleep(poll)


def shot(name):
    path = os.path.join(out, name)
    subprocess.run(['import', '-window', 'root', path], check=True)
    return path


def count_colour(path, colour, crop=None):
    # Pixels of one colour: everything else becomes white, the colour black.
    args = ['convert', path]
    if crop:
        args += ['-crop', '%dx%d+%d+%d' % (crop[2], crop[3], crop[0], crop[1]), '+repage']
    args += ['-fill', 'white', '+opaque', colour, '-fill', 'black', '-opaque', colour,
             '-format', '%[fx:int(w*h*(1-mean)+0.5)]', 'info:']
    res = subprocess.run(args, capture_output=True, text=True)
    return int(res.stdout.strip() or 0)


def xdo(*args):
    args = [str(a) for a in args]
    if args[:2] == ['mousemove', '--sync'] and len(args) == 4:
        # xdotool waits for a move to the pointer's own place until its
        # own time runs out (some fifteen seconds): there is nothing to do.
        where = subprocess.run(['xdotool', 'getmouselocation', '--shell'], capture_output=True, text=True).stdout
        at = dict(line.split('=', 1) for line in where.split() if '=' in line)
        if [at.get('X'), at.get('Y')] == args[2:]:
            return
    subprocess.run(['xdotool'] + args, check=True)


def region(path, area, name):
    """The screen shot's area (x, y, w, h) as a picture file of its own."""
    out = os.path.join(os.path.dirname(path), name)
    subprocess.run(['convert', path, '-crop', '%dx%d+%d+%d' % (area[2], area[3], area[0], area[1]), '+repage', out],
                   check=True)
    return out


def differing(a, b):
    """How many pixels two pictures of one size differ in."""
    res = subprocess.run(['compare', '-metric', 'AE', a, b, 'null:'], capture_output=True, text=True)
    try:
        return int(float(res.stderr.split()[0]))
    except (IndexError, ValueError):
        return 0


def key_shown(key, area, name):
    """Presses a key and waits until the screen's area (x, y, w, h) shows
    that the program handled it: keys sent faster than the program takes
    them can reach a tree that is still opening a folder."""
    before = region(shot(name + '.png'), area, name + '-before.png')
    xdo('key', key)
    return wait_for(lambda: differing(before, region(shot(name + '.png'), area, name + '-after.png')) > 0, 10)


def near(at):
    """The screen's area around a point, where a carried part shows."""
    return (at[0] - 60, at[1] - 60, 120, 120)


def carry(at, name, before=None, stretch=True):
    """Brings what follows the pointer to `at` and waits until the screen
    shows something new there; meanwhile the pointer shakes by a pixel, as a
    hand on a real mouse does (while the view holds the mouse the toolkit
    may drop moves). `before` is the area as it was before the part came
    (taken now if not given: a part that came at the pointer before this
    call could already be on it). The pointer ends exactly at `at`."""
    if before is None:
        before = region(shot(name + '.png'), near(at), name + '-before.png')
    xdo('mousemove', '--sync', at[0] - 20, at[1] - 20)
    xdo('mousemove', '--sync', *at)
    shake = iter(range(100000))

    def shown():
        xdo('mousemove', '--sync', at[0] + next(shake) % 2, at[1])
        return differing(before, region(shot(name + '.png'), near(at), name + '-after.png')) > 20
    result = wait_for(shown, 20, stretch=stretch)
    xdo('mousemove', '--sync', *at)
    return result


def start(*args, stderr=None):
    proc = subprocess.Popen([vexo, '-desktop'] + list(args), stderr=stderr)
    app = wait_for(lambda: dogtail.tree.root.application(os.path.basename(vexo)), 20)
    if not check(app is not None, 'the program appears in the accessibility tree'):
        proc.kill()
        raise SystemExit(1)
    frame = wait_for(lambda: app.child(roleName='frame', retry=False), 10)
    return proc, app, frame


# The side pane's own tab pages, which are no document windows.
SIDE_PAGES = ('Parts', 'Models', 'Blocks', 'Space')


def stop(proc):
    """Ends the program if a run left it going."""
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def tabs(frame):
    return [n for n in frame.findChildren(lambda n: n.roleName == 'page tab' and n.name not in SIDE_PAGES)]


def menu(frame, top, item):
    frame.menu(top).menuItem(item).doActionNamed('click')


def centre(node):
    x, y, w, h = node.extents
    return x + w // 2, y + h // 2


def menu_by_pointer(frame, top, item):
    """Opens a menu and picks an item with pointer clicks, as a user does.
    Needed where the command opens a modal dialog: an accessibility action
    would wait for the dialog inside the program's reply and block the tree.
    The item may be a path through submenus ('Family/Part'): the toolkit
    reports a submenu's items as hidden the first time it opens, though they
    show, so within a submenu the user goes on with the arrow keys (Right
    opens it on its first item, Down moves to the next that can be chosen,
    Return picks)."""
    bar_menu = frame.menu(top)
    node = bar_menu
    names = item.split('/')
    for i, name in enumerate(names):
        last = i == len(names) - 1
        entry = node.menuItem(name, recursive=False) if last else node.menu(name, recursive=False)
        if i == 0:
            # A click taken while the program is busy can be lost, as a
            # user's can: then the user clicks the menu again.
            for attempt in range(3):
                if attempt:
                    xdo('key', 'Escape')
                    xdo('key', 'Escape')
                    time.sleep(1)
                xdo('mousemove', '--sync', *centre(bar_menu))
                xdo('click', 1)
                if wait_for(lambda: entry.showing and entry.extents[2] > 1, 5):
                    break
            else:
                return False
            xdo('mousemove', '--sync', *centre(entry))
            if last:
                xdo('click', 1)
            node = entry
            continue
        choosable = [c for c in node.children if c.roleName != 'separator' and c.sensitive]
        if entry not in choosable:
            return False
        xdo('key', 'Right')
        for _ in range(choosable.index(entry)):
            xdo('key', 'Down')
        if last:
            xdo('key', 'Return')
        node = entry
    return True


def menu_item(frame, top, item):
    """The item at the end of a menu path ('Family/Part')."""
    node = frame.menu(top)
    names = item.split('/')
    for name in names[:-1]:
        node = node.menu(name, recursive=False)
    return node.menuItem(names[-1], recursive=False)


# Where the parts a new user adds sit in the Insert menu, by family.
INSERT_PATHS = {
    'battery': 'Electronics (analog)/Power Supplies/Battery',
    'resistor': 'Electronics (analog)/Passive Components/Resistor',
}


def quit_program(proc, frame, what):
    menu(frame, 'File', 'Exit')
    try:
        code = proc.wait(timeout=20 * PATIENCE)
    except subprocess.TimeoutExpired:
        code = 'still running'
    check(code == 0, what + ': File > Exit ends the program with 0 (%s)' % code)


def save_as(app, frame, path):
    """File > Save As, the path typed into the file chooser's name field."""
    menu_by_pointer(frame, 'File', 'Save As...')
    chooser = wait_for(lambda: app.findChild(lambda n: n.roleName == 'file chooser', retry=False, requireResult=False), 10)
    if not check(chooser is not None, 'Save As shows the file chooser'):
        return False
    entry = wait_for(lambda: chooser.findChild(lambda n: n.roleName == 'text' and n.showing, retry=False,
                                               requireResult=False), 10)
    if not check(entry is not None, 'the file chooser shows its name field'):
        return False
    entry.text = path
    button = chooser.findChild(lambda n: n.roleName == 'push button' and n.name.replace('_', '') == 'Save',
                               retry=False)
    button.doActionNamed('click')
    return check(wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 10),
                 'Save As writes ' + os.path.basename(path))


def convert(path):
    res = subprocess.run([vexo, path], capture_output=True, text=True)
    return res.returncode, res.stdout


def parts_of(xml):
    """Every part: its class, its place, its values and its pads' places."""
    parts = []
    for m in re.finditer(r'<part class="electronics/(\w+)">(.*?)</part>', xml, re.S):
        body = m.group(2)
        pos = re.search(r'<p key="pos">\((-?\d+),(-?\d+)\)</p>', body)
        values = dict(re.findall(r'<p key="(\w+)">([-+\d.e]+)</p>', body))
        pads = [(role, int(x), int(y)) for role, x, y in re.findall(
            r'<pad class="electronics/terminal" role="([^"]*)" pid="\d+">\s*<p key="pos">\((-?\d+),(-?\d+)\)</p>', body)]
        parts.append({'class': m.group(1), 'pos': (int(pos.group(1)), int(pos.group(2))), 'values': values,
                      'pads': pads})
    return parts


def scroll_position(app, frame):
    """Where the design view shows the page from, as View > Scroll Position
    states it in a message box (closed again by its OK button)."""
    if not menu_by_pointer(frame, 'View', 'Scroll Position'):
        return None
    alert = wait_for(lambda: app.findChild(lambda n: n.roleName == 'alert' and n.showing, retry=False,
                                           requireResult=False), 10)
    if alert is None:
        return None
    label = wait_for(lambda: alert.findChild(lambda n: n.roleName == 'label' and n.name.startswith('Scroll position'),
                                             retry=False, requireResult=False), 5)
    m = re.match(r'Scroll position: x = (-?\d+), y = (-?\d+)$', label.name if label else '')
    ok = alert.findChild(lambda n: n.roleName == 'push button' and n.name.replace('_', '') == 'OK', retry=False)
    xdo('mousemove', '--sync', *centre(ok))
    xdo('click', 1)
    wait_for(lambda: not alert.showing, 10)
    return (int(m.group(1)), int(m.group(2))) if m else None


def design_canvas(frame):
    """The shown design view's window: its origin and size on the screen."""
    tab = [t for t in tabs(frame) if t.showing][-1]
    pane = tab.findChild(lambda n: n.roleName == 'scroll pane' and n.showing, retry=False)
    canvas = [c for c in pane.children if c.roleName == 'panel' and c.showing][0]
    return canvas.extents


def settled_canvas(frame, seconds):
    """The design view's window once the frame's layout has settled: the
    same place and size on two looks half a second apart (a loaded machine
    can show the window before its panes take their sizes)."""
    last = [None]

    def settled():
        now = design_canvas(frame)
        if now == last[0] and now[2] > 1 and now[3] > 1:
            return now
        last[0] = now
        time.sleep(0.5)
        return None
    return wait_for(settled, seconds)


def connect(a, b, row, steps=6):
    """Draws a wire as a user does: from the terminal's end out to a row of
    its own (a press, a drag and a release in free space), then across to
    the other end, where a click ends it."""
    xdo('mousemove', '--sync', *a)
    xdo('mousedown', 1)
    for i in range(1, steps + 1):
        xdo('mousemove', '--sync', a[0], a[1] + (row - a[1]) * i // steps)
    xdo('mouseup', 1)
    for i in range(1, steps + 1):
        xdo('mousemove', '--sync', a[0] + (b[0] - a[0]) * i // steps, row)
    for i in range(1, steps + 1):
        xdo('mousemove', '--sync', b[0], row + (b[1] - row) * i // steps)
    xdo('click', 1)



def alert_button(app, name, seconds=10):
    """Presses a button of the message box that shows, by pointer."""
    alert = wait_for(lambda: app.findChild(lambda n: n.roleName == 'alert' and n.showing, retry=False,
                                           requireResult=False), seconds)
    if alert is None:
        return None
    text = ' '.join(n.name for n in alert.findChildren(lambda n: n.roleName == 'label'))
    button = alert.findChild(lambda n: n.roleName == 'push button' and n.name.replace('_', '') == name,
                             retry=False, requireResult=False)
    if button is None:
        return None
    xdo('mousemove', '--sync', *centre(button))
    xdo('click', 1)
    wait_for(lambda: not alert.showing, 10)
    return text


def open_part_page(app, frame, part, value_pattern):
    """Clicks the part (as the converter places it) and waits for its page's
    value box, whose text matches the pattern; answers the box (or None),
    the design view's origin and its scroll position."""
    x0, y0, w, h = settled_canvas(frame, 20)
    scroll = scroll_position(app, frame) or (0, 0)
    if part is None:
        return None, (x0, y0), scroll
    xdo('mousemove', '--sync', x0 + part['pos'][0] - scroll[0], y0 + part['pos'][1] - scroll[1])
    xdo('click', 1)

    def value_box():
        boxes = app.findChildren(lambda n: n.roleName == 'text' and n.showing and re.match(value_pattern, n.text or ''))
        return boxes[0] if boxes else None
    return wait_for(value_box, 10), (x0, y0), scroll


def exit_answering(proc, app, frame, answer, what):
    """File > Exit by pointer; the save question answered with `answer`; the
    program must end with 0."""
    menu_by_pointer(frame, 'File', 'Exit')
    question = alert_button(app, answer)
    check(question is not None and 'Save changes' in question, 'Exit asks to save %s (%s)' % (what, question))
    try:
        code = proc.wait(timeout=20 * PATIENCE)
    except subprocess.TimeoutExpired:
        code = 'still running'
    check(code == 0, 'after %s, Exit answered %s ends the program with 0 (%s)' % (what, answer, code))


def set_scroll(frame, x, y):
    """Moves the shown design view's scroll bars as a user drags them."""
    tab = [t for t in tabs(frame) if t.showing][-1]
    bars = [b for b in tab.findChildren(lambda n: n.roleName == 'scroll bar') if b.showing]
    for bar in bars:
        bx, by, bw, bh = bar.extents
        want = x if bw > bh else y
        bar.value = max(bar.minValue, min(bar.maxValue, want))
    return bars


def render_area(path, png):
    """vexo-render's picture of a design and the design area it shows."""
    res = subprocess.run([os.path.join(os.path.dirname(vexo), 'tools', 'vexo-render'), path, png],
                         capture_output=True, text=True)
    m = re.search(r'design area \((-?\d+), (-?\d+)\)-\((-?\d+), (-?\d+)\)', res.stdout + res.stderr)
    return tuple(int(v) for v in m.groups()) if m else None


def ink_box(png):
    """The box of everything not white in a picture: (x, y, w, h)."""
    res = subprocess.run(['convert', png, '-fuzz', '10%', '-trim', '-format', '%X %Y %w %h', 'info:'],
                         capture_output=True, text=True)
    x, y, w, h = res.stdout.split()
    return int(x), int(y), int(w), int(h)


def arrows_in(area):
    return count_colour(shot('arrows.png'), ARROW, area)


if only in (None, 'open'):
    # --- First run: a design named on the command line ---
    proc, app, frame = start(design)
    try:
        check(frame.name.startswith('vexo'), 'main window title: ' + frame.name)
        tab = frame.findChild(lambda n: n.roleName == 'page tab' and 'voltage-divider.wzn' in n.name, retry=True)
        check(tab is not None and tab.name == '"Voltage divider" voltage-divider.wzn', 'the design opens in its own tab')
        drawn = wait_for(lambda: count_colour(shot('01-opened.png'), 'black') > 300, 10)
        check(drawn, 'the design is drawn (black wires and symbols on the screen)')
        menu(frame, 'File', 'New')
        check(wait_for(lambda: len(tabs(frame)) == 2, 10), 'File > New adds a second document tab (%d)' % len(tabs(frame)))
        shot('02-new.png')
        button = frame.findChild(lambda n: n.roleName == 'push button' and n.name == 'open', retry=True)
        resting = centre(button)
        quit_program(proc, frame, 'first run')
    finally:
        stop(proc)
    # Started again with the pointer resting where a toolbar button comes:
    # the button's help shows in the status bar as the design's window is
    # laid out, and GTK draws no window before it has sized it.
    xdo('mousemove', *resting)
    log_path = os.path.join(out, 'restart-stderr.txt')
    with open(log_path, 'w') as log:
        proc, app, frame = start(design, stderr=log)
        try:
            check(wait_for(lambda: count_colour(shot('03-restarted.png'), 'black') > 300, 10),
                  'started under the pointer, the design is drawn')
            # (What the accessibility bridge says as the program ends is
            # not looked at.)
            log.flush()
            with open(log_path) as opened:
                complaints = [line for line in opened if 'Gtk-WARNING' in line or 'Gtk-CRITICAL' in line]
            check(not complaints,
                  'GTK says nothing about the windows as they open (%s)' % ''.join(complaints[:2]).strip())
            quit_program(proc, frame, 'restart')
        finally:
            stop(proc)

if only in (None, 'build'):
    # --- Second run: a new user builds a battery and resistor loop ---
    first_save = os.path.join(out, 'parts-only.wzn')
    final_save = os.path.join(out, 'loop.wzn')
    for f in (first_save, final_save):
        if os.path.exists(f):
            os.remove(f)
    moved = None
    proc, app, frame = start()
    try:
        menu(frame, 'File', 'New')
        check(wait_for(lambda: len(tabs(frame)) == 1, 10), 'File > New opens a document tab')
        x0, y0, w, h = settled_canvas(frame, 10)
        check(w > 400 and h > 300, 'the design view fills the window (%dx%d at %d,%d)' % (w, h, x0, y0))
        area = (x0, y0, w - 24, h - 24)
        # Each part follows the pointer from the Insert menu on; a click drops it.
        drops = {'battery': (x0 + 120, y0 + 160), 'resistor': (x0 + 320, y0 + 160)}
        for name, at in drops.items():
            before = count_colour(shot('03-parts.png'), 'black', area)
            # The part follows the pointer: it shows beside it before the
            # click. While the view holds the mouse, the toolkit passes moves
            # on as hints and may drop some; a hand on a real mouse never
            # keeps it still, so the pointer shakes by a pixel while we wait.
            near = (at[0] - 60, at[1] - 60, 120, 120)
            shake = iter(range(100000))

            def follows():
                xdo('mousemove', '--sync', at[0] + next(shake) % 2, at[1])
                return count_colour(shot('03-parts.png'), 'black', near) > 20

            # A pick made while the menu is still opening can be lost, as a
            # user's can: then the user opens the menu again.
            followed = False
            for attempt in range(3):
                if attempt:
                    xdo('key', 'Escape')
                    xdo('key', 'Escape')
                    xdo('key', 'Escape')
                    wait_for(lambda: not menu_item(frame, 'Insert', INSERT_PATHS[name]).showing, 3)
                menu_by_pointer(frame, 'Insert', INSERT_PATHS[name])
                xdo('mousemove', '--sync', at[0] - 20, at[1] - 20)
                xdo('mousemove', '--sync', *at)
                followed = wait_for(follows, 6)
                if followed:
                    break
            check(followed, 'the new %s follows the pointer' % name)
            xdo('click', 1)
            check(wait_for(lambda: count_colour(shot('03-parts.png'), 'black', area) > before + 20, 10),
                  'the %s is dropped where the user clicked' % name)
        parts = []
        if save_as(app, frame, first_save):
            code, xml = convert(first_save)
            parts = parts_of(xml)
            check(code == 0 and sorted(p['class'] for p in parts) == ['battery', 'resistor'],
                  'the intermediate save holds a battery and a resistor (%s)' % [p['class'] for p in parts])
        battery = next((p for p in parts if p['class'] == 'battery'), None)
        resistor = next((p for p in parts if p['class'] == 'resistor'), None)
        if battery and resistor and len(battery['pads']) == 2 and len(resistor['pads']) == 2:
            # The view maps a design point p to the window as p * zoom -
            # scroll: the scroll position as the program states it, the
            # zoom from where the two parts were dropped.
            scroll = scroll_position(app, frame)
            dx = drops['resistor'][0] - drops['battery'][0]
            zoom = min((1, 2), key=lambda z: abs((resistor['pos'][0] - battery['pos'][0]) * z - dx))
            check(scroll is not None, 'View > Scroll Position states where the view shows the page (%s)' % (scroll,))
            scroll = scroll or (0, 0)

            def screen(part, pad=('', 0, 0)):
                return (x0 + (part['pos'][0] + pad[1]) * zoom - scroll[0],
                        y0 + (part['pos'][1] + pad[2]) * zoom - scroll[1])
            for part in (battery, resistor):
                at, drop = screen(part), drops[part['class']]
                check(abs(at[0] - drop[0]) + abs(at[1] - drop[1]) <= 24,
                      'the %s lies where it was dropped (%s on the screen, the click at %s)' % (part['class'], at, drop))
            bplus = next(p for p in battery['pads'] if 'positive' in p[0])
            bminus = next(p for p in battery['pads'] if 'positive' not in p[0])
            t1 = min(resistor['pads'], key=lambda p: p[2])
            t2 = max(resistor['pads'], key=lambda p: p[2])
            # Red marks that are no arrows (a battery's sign) stay; the
            # arrows come on top of them.
            open_red = arrows_in(area)
            connect(screen(battery, bplus), screen(resistor, t1), screen(battery, bplus)[1] - 32)
            shot('04-one-wire.png')
            check(arrows_in(area) <= open_red + 5, 'no current arrows while the circuit is open')
            connect(screen(battery, bminus), screen(resistor, t2), screen(battery, bminus)[1] + 32)
            closed = wait_for(lambda: arrows_in(area) > open_red + 20, 10)
            shot('05-loop.png')
            check(closed, 'current arrows appear on the leads once the loop closes')
            menu(frame, 'Edit', 'Undo')
            check(wait_for(lambda: arrows_in(area) <= open_red + 5, 10),
                  'Edit > Undo takes the last wire away: the arrows go')
            shot('06-undone.png')
            menu(frame, 'Edit', 'Redo')
            check(wait_for(lambda: arrows_in(area) > open_red + 20, 10),
                  'Edit > Redo brings the wire back: the arrows return')
            shot('07-redone.png')
            # The user moves the wired resistor: a press on its body, a drag
            # and a release. Its wires follow it; the loop stays closed.
            body = screen(resistor, ('', (t1[1] + t2[1]) // 2, (t1[2] + t2[2]) // 2))
            moved_to = (body[0] + 64, body[1] + 48)
            # Where it goes is empty sheet until the resistor comes.
            landing = (moved_to[0] - 16, moved_to[1] - 24, 32, 48)
            empty = count_colour(shot('08-moving.png'), 'black', landing)
            xdo('mousemove', '--sync', *body)
            xdo('mousedown', 1)
            for i in range(1, 9):
                xdo('mousemove', '--sync', body[0] + 64 * i // 8, body[1] + 48 * i // 8)
            # The release waits until the program carries the resistor under
            # the pointer: while the view holds the mouse the toolkit may drop
            # moves, so, as a hand on a real mouse does, the pointer shakes by
            # a pixel until it is.
            shake = iter(range(100000))

            def carried():
                xdo('mousemove', '--sync', moved_to[0] + next(shake) % 2, moved_to[1])
                return count_colour(shot('08-moving.png'), 'black', landing) > empty + 20
            check(wait_for(carried, 20), 'the pressed resistor follows the pointer')
            xdo('mousemove', '--sync', *moved_to)
            xdo('mouseup', 1)
            check(wait_for(lambda: arrows_in(area) > open_red + 20, 10),
                  'the moved resistor keeps its wires: the arrows stay')
            shot('08-moved.png')
            moved = (resistor['pos'][0] + 64 // zoom, resistor['pos'][1] + 48 // zoom)
        else:
            check(False, 'the intermediate save names both parts with two terminals each')
        save_as(app, frame, final_save)
        quit_program(proc, frame, 'second run')
    finally:
        stop(proc)

    if os.path.exists(final_save):
        code, xml = convert(final_save)
        check(code == 0, 'the saved loop converts (exit %d)' % code)
        with open(os.path.join(out, 'loop.xml'), 'w') as f:
            f.write(xml)
        res = subprocess.run(['xmllint', '--noout', '--relaxng', grammar, os.path.join(out, 'loop.xml')],
                             capture_output=True, text=True)
        check(res.returncode == 0, 'the document is valid against the grammar ' + res.stderr.strip()[-200:])
        links = re.findall(r'<link ', xml)
        check(len(links) == 2, 'the document holds two links (%d)' % len(links))
        parts = parts_of(xml)
        battery = next((p for p in parts if p['class'] == 'battery'), None)
        resistor = next((p for p in parts if p['class'] == 'resistor'), None)
        if moved:
            check(resistor is not None and resistor['pos'] == moved,
                  'the resistor was saved where it was moved to (%s, wanted %s)' % (resistor and resistor['pos'], moved))
        res = subprocess.run([bench, final_save, '--steps', '20'], capture_output=True, text=True)
        currents = [abs(float(row.split('\t')[5])) for row in res.stdout.splitlines()
                    if row.startswith('CResistor\t') and len(row.split('\t')) == 6]
        if check(battery and resistor and currents, 'vexo-bench steps the loop (%s)' % res.stderr.strip()[-200:]):
            volts = float(battery['values'].get('voltage', 'nan'))
            ohms = float(resistor['values'].get('resistance', 'nan'))
            want = volts / ohms
            check(all(abs(i - want) <= 1e-6 * want for i in currents),
                  'the current through the resistor is V/R = %g/%g = %g A (%s)' % (volts, ohms, want, currents))

if only in (None, 'properties'):
    # --- Properties run: a value typed into the property bar is taken ---
    typed_save = os.path.join(out, 'typed-value.wzn')
    if os.path.exists(typed_save):
        os.remove(typed_save)
    code, xml = convert(design)
    resistor = next((p for p in parts_of(xml) if p['class'] == 'resistor'
                     and p['values'].get('resistance') == '4700'), None)
    proc, app, frame = start(design)
    try:
        box, origin, scroll = open_part_page(app, frame, resistor, r'^\d')
        if check(resistor is not None, 'the divider has a 4.7k resistor'):
            shot('30-resistor-page.png')
            if check(box is not None and box.text.startswith('4.7'),
                     'the resistor\'s page shows its value box (%s)' % (box.text if box else None)):
                xdo('mousemove', '--sync', *centre(box))
                xdo('click', 1)
                # The old number goes as a user takes it away: from its end.
                xdo('key', 'End')
                for _ in box.text:
                    xdo('key', 'BackSpace')
                xdo('type', '22')
                xdo('key', 'Tab')
                check(wait_for(lambda: box.text.startswith('22'), 10), 'the box shows the typed value (%s)' % box.text)
                shot('31-typed.png')
        save_as(app, frame, typed_save)
        quit_program(proc, frame, 'properties run')
    finally:
        stop(proc)
    if os.path.exists(typed_save):
        code, xml = convert(typed_save)
        values = sorted(p['values'].get('resistance') for p in parts_of(xml) if p['class'] == 'resistor')
        check(code == 0 and values == ['10000', '22000'],
              'the saved design converts with the typed value taken: 22k (%s)' % values)

if only in (None, 'page-edit'):
    # --- Page-edit run: a value typed on a part's page is recorded ---
    import shutil
    copy = os.path.join(out, 'page-edit.wzn')
    shutil.copyfile(design, copy)
    code, xml = convert(copy)
    ten_k = next((p for p in parts_of(xml) if p['class'] == 'resistor' and p['values'].get('resistance') == '10000'),
                 None)

    def resistances():
        return sorted(p['values'].get('resistance') for p in parts_of(convert(copy)[1]) if p['class'] == 'resistor')
    proc, app, frame = start(copy)
    try:
        box, (x0, y0), scroll = open_part_page(app, frame, ten_k, r'^10')
        if check(ten_k is not None, 'the divider has a 10k resistor'):
            shot('50-page.png')

            def type_value(text):
                xdo('mousemove', '--sync', *centre(box))
                xdo('click', 1)
                xdo('key', 'End')
                for _ in range(12):
                    xdo('key', 'BackSpace')
                xdo('type', text)
                xdo('key', 'Return')

            def tab_marked():
                return any(t.showing and '*' in t.name for t in tabs(frame))
            if check(box is not None, 'the resistor\'s page shows its value box (%s)' % (box.text if box else None)):
                check(not tab_marked(), 'the tab shows no "*" before any edit')
                type_value('33')
                check(wait_for(tab_marked, 10), 'the tab shows "*" after the value is taken on the page')
                shot('51-typed-33.png')
                # The frame's keys work with the focus in the value box.
                xdo('key', 'ctrl+s')
                check(wait_for(lambda: resistances() == ['33000', '4700'], 10),
                      'Ctrl+S in the value box saves the value (%s)' % resistances())
                check(wait_for(lambda: not tab_marked(), 10), 'the "*" goes once saved')
                type_value('47')
                check(wait_for(tab_marked, 10), 'a second edit marks the tab again')
                # The value label opens with its number selected: typing
                # replaces it. Exit with the editor still open takes it.
                label = (x0 + ten_k['pos'][0] - scroll[0] - 14, y0 + ten_k['pos'][1] - scroll[1])
                xdo('mousemove', '--sync', *label)
                xdo('click', 1)
                editor = wait_for(lambda: app.findChild(lambda n: n.roleName == 'text' and n.showing
                                                        and abs(centre(n)[1] - label[1]) < 12,
                                                        retry=False, requireResult=False), 10)
                if check(editor is not None, 'a click on the value label opens its editor'):
                    xdo('type', '56')
                    check(wait_for(lambda: editor.text == '56', 5),
                          'typing replaces the label\'s number (%s)' % editor.text)
                    shot('52-label-typed.png')
        exit_answering(proc, app, frame, 'Yes', 'the edits')
    finally:
        stop(proc)
    check(resistances() == ['4700', '56000'], 'the saved copy holds the value typed last, in place (%s)' % resistances())

if only in (None, 'paste'):
    # --- Paste run: a copy of a part, put down by a click, is recorded ---
    import shutil
    copy = os.path.join(out, 'paste.wzn')
    shutil.copyfile(design, copy)
    code, xml = convert(copy)
    four_k7 = next((p for p in parts_of(xml) if p['class'] == 'resistor' and p['values'].get('resistance') == '4700'),
                   None)

    def resistances():
        return sorted(p['values'].get('resistance') for p in parts_of(convert(copy)[1]) if p['class'] == 'resistor')

    def tab_marked():
        return any(t.showing and '*' in t.name for t in tabs(frame))
    proc, app, frame = start(copy)
    try:
        box, (x0, y0), scroll = open_part_page(app, frame, four_k7, r'^\d')
        if check(four_k7 is not None and box is not None, 'a click on the 4.7k resistor shows its page'):
            check(not tab_marked(), 'the tab shows no "*" before the paste')
            xdo('key', 'ctrl+c')
            x, y, w, h = design_canvas(frame)
            target = (x + w // 2, y + h // 2 + 120)
            xdo('mousemove', '--sync', *target)
            # The free sheet under the pointer, before the copy comes there.
            empty = region(shot('53-paste-empty.png'), near(target), '53-paste-empty-area.png')
            xdo('key', 'ctrl+v')
            # The copy follows the pointer; a click puts it down.
            check(carry(target, '53-paste-carried', empty), 'the pasted copy follows the pointer')
            xdo('click', 1)
            shot('54-pasted.png')
            check(wait_for(tab_marked, 10), 'the tab shows "*" once the copy is put down')
        exit_answering(proc, app, frame, 'Yes', 'the paste')
    finally:
        stop(proc)
    check(resistances() == ['10000', '4700', '4700'], 'the saved copy holds the pasted resistor (%s)' % resistances())

if only in (None, 'parts'):
    # --- Parts run: a new user adds a resistor from the Parts page ---
    SELECTED = 'rgb(53,132,228)'  # the selected tree row's background
    parts_save = os.path.join(out, 'parts-added.wzn')
    if os.path.exists(parts_save):
        os.remove(parts_save)
    proc, app, frame = start(design)
    try:
        x0, y0, w, h = settled_canvas(frame, 20)
        # The page's first folder: a click on it sends nothing, and the tree
        # takes the keys (they go to the window under the pointer).
        xdo('mousemove', '--sync', x0 // 2, y0 + 14)
        xdo('click', 1)
        for i, key in enumerate(('Right', 'Down', 'Down', 'Down', 'Down', 'Right', 'Down')):
            check(key_shown(key, (0, y0, x0, h), '39-key'), 'the Parts page takes key %d (%s)' % (i + 1, key))

        def selected_row():
            path = shot('40-parts-selected.png')
            res = subprocess.run(['convert', path, '-crop', '%dx%d+0+%d' % (x0, h, y0), '+repage',
                                  '-fill', 'black', '+opaque', SELECTED, '-format', '%@', 'info:'],
                                 capture_output=True, text=True)
            m = re.match(r'(\d+)x(\d+)\+(\d+)\+(\d+)', res.stdout.strip())
            if not m or int(m.group(1)) < 20 or not 10 <= int(m.group(2)) <= 40:
                return None
            bw, bh, bx, by = (int(v) for v in m.groups())
            return bx + bw // 2, y0 + by + bh // 2
        row = wait_for(selected_row, 10)
        if check(row is not None, 'the arrow keys select an entry of the Parts page'):
            xdo('mousemove', '--sync', *row)
            xdo('click', 1)
            # The new resistor follows the pointer onto the sheet; a click
            # puts it down.
            target = (x0 + w // 2, y0 + h // 2 + 120)
            for i in range(1, 6):
                xdo('mousemove', '--sync', row[0] + (target[0] - row[0]) * i // 6, row[1] + (target[1] - row[1]) * i // 6)
            # The click waits until the resistor shows under the pointer.
            check(carry(target, '41-parts-adding'), 'the new resistor follows the pointer onto the sheet')
            xdo('click', 1)
            shot('41-parts-added.png')
        save_as(app, frame, parts_save)
        quit_program(proc, frame, 'parts run')
    finally:
        stop(proc)
    if os.path.exists(parts_save):
        code, xml = convert(parts_save)
        resistors = [p for p in parts_of(xml) if p['class'] == 'resistor']
        check(code == 0 and len(resistors) == 3,
              'the saved design holds the two resistors and the one added (%d)' % len(resistors))

if only in (None, 'flash'):
    # --- Third run: the Flash viewer example plays its movie over the design ---
    proc, app, frame = start(os.path.join(source, 'examples', 'flash-viewer.wzn'))
    try:
        player = wait_for(lambda: app.findChild(lambda n: n.name == 'Flasky', retry=False, requireResult=False), 15)
        check(player is not None, 'the movie plays in a window named "Flasky"')
        if player is not None:
            (x, y), (w, h) = player.position, player.size
            check((w, h) == (550, 400), 'the player window has the movie\'s size (%dx%d)' % (w, h))
            first = shot('20-movie-a.png')

            def moved():
                later = shot('21-movie-b.png')
                res = subprocess.run(['compare', '-metric', 'AE', '-crop', '%dx%d+%d+%d' % (w, h, x, y),
                                      first, later, 'null:'], capture_output=True, text=True)
                return int(float(res.stderr.split()[0] or 0)) > 100
            check(wait_for(moved, 10), 'the movie plays: its pixels change')
        quit_program(proc, frame, 'movie run')
    finally:
        stop(proc)

def choose_file(app, path, button='Open'):
    """Picks a file in the file chooser that shows: its name typed into the
    location field (Ctrl+L opens it), then the button pressed."""
    chooser = wait_for(lambda: app.findChild(lambda n: n.roleName == 'file chooser' and n.showing, retry=False,
                                             requireResult=False), 10)
    if chooser is None:
        return False
    xdo('key', 'ctrl+l')
    entry = wait_for(lambda: chooser.findChild(lambda n: n.roleName == 'text' and n.showing, retry=False,
                                               requireResult=False), 5)
    if entry is None:
        return False
    entry.text = path
    press = chooser.findChild(lambda n: n.roleName == 'push button' and n.name.replace('_', '') == button,
                              retry=False)
    press.doActionNamed('click')
    return wait_for(lambda: not chooser.showing, 10)


def add_from_insert(app, frame, item, path, at, shot_name, held=None):
    """Insert > item, the file picked in the chooser, the new part dropped
    by a click at `at` (`held`, when given, is called just before the
    click). A pick made while the menu is still opening can be lost, as a
    user's can: then the user opens the menu again."""
    for attempt in range(3):
        if attempt:
            for _ in range(3):
                xdo('key', 'Escape')
        menu_by_pointer(frame, 'Insert', item)
        if wait_for(lambda: app.findChild(lambda n: n.roleName == 'file chooser' and n.showing, retry=False,
                                          requireResult=False), 5):
            break
    if not check(choose_file(app, path), 'Insert > %s opens the file chooser and takes %s'
                 % (item, os.path.basename(path))):
        return False
    # The click waits until the new part shows under the pointer (a viewer
    # whose movie window is already up may show nothing new there: then the
    # wait runs out and the click comes all the same).
    carry(at, shot_name[:-4] + '-carried', stretch=False)
    if held:
        held()
    xdo('click', 1)
    shot(shot_name)
    return True


if only in (None, 'insert'):
    # --- Insert run: a picture and a Flash viewer added from the menu ---
    picture = os.path.join(out, 'red-picture.bmp')
    subprocess.run(['convert', '-size', '60x40', 'xc:rgb(255,0,0)', 'BMP3:' + picture], check=True)
    movie = os.path.join(source, 'examples', 'flash-viewer.swf')
    insert_save = os.path.join(out, 'picture-and-movie.wzn')
    if os.path.exists(insert_save):
        os.remove(insert_save)
    proc, app, frame = start()
    try:
        menu(frame, 'File', 'New')
        check(wait_for(lambda: len(tabs(frame)) == 1, 10), 'File > New opens a document tab')
        x0, y0, w, h = settled_canvas(frame, 10)
        red_before = count_colour(shot('50-empty.png'), 'rgb(255,0,0)')
        # The design is new and unsaved: the chooser opens all the same.
        if add_from_insert(app, frame, 'General/Picture', picture, (x0 + 100, y0 + 100), '51-picture.png'):
            check(wait_for(lambda: count_colour(shot('51-picture.png'), 'rgb(255,0,0)') >= red_before + 60 * 40 - 200,
                           10), 'the picture shows on the sheet (a 60 x 40 red block)')
        def flasky():
            return app.findChild(lambda n: n.name == 'Flasky' and n.showing, retry=False, requireResult=False)

        def held_viewer():
            # Still held, the viewer shows no movie window over the sheet.
            check(flasky() is None, 'the held viewer plays no movie over the sheet before the click')
        if add_from_insert(app, frame, 'General/Flash viewer', movie, (x0 + 60, y0 + 200), '52-viewer.png',
                           held_viewer):
            player = wait_for(lambda: app.findChild(lambda n: n.name == 'Flasky' and n.showing, retry=False,
                                                    requireResult=False), 15)
            check(player is not None, 'the new viewer plays the movie in its window "Flasky"')
        save_as(app, frame, insert_save)
        quit_program(proc, frame, 'insert run')
    finally:
        stop(proc)
    if os.path.exists(insert_save):
        data = open(insert_save, 'rb').read()
        check(b'red-picture.bmp' in data, 'the saved design names the picture')
        check(b'flash-viewer.swf' in data, 'the saved design names the movie')
        code, xml = convert(insert_save)
        check(code == 0, 'the saved design converts (exit %d)' % code)


if only in (None, 'flowchart'):
    # --- Flowchart run: a block of a running flowchart moved ---
    import shutil
    blink = os.path.join(out, 'blink.wzn')
    shutil.copyfile(os.path.join(source, 'examples', 'flowchart-blink.wzn'), blink)

    def led_changes(path):
        """How often the chip's LED pin crosses 1 V in 60 steps at 20 a second."""
        res = subprocess.run([bench, path, '--steps', '60', '--rate', '20', '--trace', 'CChip:1:7'],
                             capture_output=True, text=True)
        values = [float(row.split('\t')[1]) for row in res.stdout.splitlines() if '\t' in row]
        return sum(1 for a, b in zip(values, values[1:]) if (a > 1.0) != (b > 1.0)) if len(values) == 60 else None
    check(led_changes(blink) == 4, 'the example blinks its LED 4 times in 60 steps')
    proc, app, frame = start(blink)
    try:
        x0, y0, w, h = settled_canvas(frame, 20)
        scroll = scroll_position(app, frame) or (0, 0)
        # The lower wait's middle on the page, as the example generator
        # lays the blocks out below the head.
        wait = (x0 + BLINK_LOWER_WAIT[0] - scroll[0], y0 + BLINK_LOWER_WAIT[1] - scroll[1])
        near = (wait[0] - 40, wait[1] - 40, 200, 80)
        before = region(shot('70-blink.png'), near, '70-before.png')
        xdo('mousemove', '--sync', *wait)
        xdo('mousedown', 1)
        for i in range(1, 11):
            xdo('mousemove', '--sync', wait[0] + 10 * i, wait[1])
        xdo('mouseup', 1)
        check(wait_for(lambda: differing(before, region(shot('71-moved.png'), near, '71-after.png')) > 50, 10),
              'the block is drawn 100 pixels further right')
        check(wait_for(lambda: any(t.name.startswith('*') or '*' in t.name for t in tabs(frame)), 10),
              'the tab shows the design changed')
        mtime = os.path.getmtime(blink)
        menu(frame, 'File', 'Save')
        check(wait_for(lambda: os.path.getmtime(blink) > mtime, 10), 'File > Save writes the copy')
        check(proc.poll() is None, 'the program lives on after the move (%s)' % proc.poll())
        quit_program(proc, frame, 'flowchart run')
    finally:
        stop(proc)
    changes = led_changes(blink)
    check(changes is not None and changes >= 3,
          'the saved copy still blinks its LED under vexo-bench (%s changes in 60 steps)' % changes)


if only in (None, 'gears'):
    # --- Gears run: the teeth of a joined cog pair changed on its page ---
    import shutil
    train = os.path.join(source, 'examples', 'motor-cog-train.wzn')
    copy = os.path.join(out, 'gears.wzn')
    shutil.copyfile(train, copy)
    before_code, before_xml = convert(copy)
    before_err = subprocess.run([vexo, copy], capture_output=True, text=True).stderr
    motor = next((p for p in parts_of(before_xml) if p['class'] == 'motor'), None)
    proc, app, frame = start(copy)
    try:
        x0, y0, w, h = settled_canvas(frame, 20)
        scroll = scroll_position(app, frame) or (0, 0)
        # The cog pair has no element of its own in the document: its large
        # cog's centre lies 140 right of and 46 above the motor's place.
        if check(motor is not None, 'the example has a motor'):
            cog = (x0 + motor['pos'][0] + 140 - scroll[0], y0 + motor['pos'][1] - 46 - scroll[1])
            shot('60-train.png')
            xdo('mousemove', '--sync', *cog)
            xdo('click', 1)

            def teeth_box(text):
                boxes = app.findChildren(lambda n: n.roleName == 'combo box' and n.showing and n.name == text)
                return max(boxes, key=lambda n: n.extents[0]) if boxes else None
            right = wait_for(lambda: teeth_box('40'), 10)
            shot('61-gears-page.png')
            if check(right is not None, 'a click on the large cog shows the Gears page with 40 teeth on the right'):

                def item():
                    xdo('mousemove', '--sync', *centre(right))
                    xdo('click', 1)
                    return wait_for(lambda: app.findChild(lambda n: n.name == '16' and n.showing and n.roleName != 'combo box',
                                                          retry=False, requireResult=False), 3, stretch=False)
                choice = wait_for(item, 20, poll=0.5)
                if check(choice is not None, 'the right teeth box opens its list'):
                    xdo('mousemove', '--sync', *centre(choice))
                    xdo('click', 1)
                    check(wait_for(lambda: teeth_box('16') is not None, 10), 'the right teeth box shows 16')
                    shot('62-sixteen.png')
                    check(proc.poll() is None, 'the program lives on after the teeth changed (%s)' % proc.poll())
                    mtime = os.path.getmtime(copy)
                    menu(frame, 'File', 'Save')
                    check(wait_for(lambda: os.path.getmtime(copy) > mtime, 10), 'File > Save writes the copy')
        quit_program(proc, frame, 'gears run')
    finally:
        stop(proc)
    code, xml = convert(copy)
    err = subprocess.run([vexo, copy], capture_output=True, text=True).stderr
    check(code == before_code and err == before_err,
          'the saved copy converts as the example does (exit %d, was %d; %s)' % (code, before_code, err.strip()[-200:]))
    with open(os.path.join(out, 'gears.xml'), 'w') as f:
        f.write(xml)
    res = subprocess.run(['xmllint', '--noout', '--relaxng', grammar, os.path.join(out, 'gears.xml')],
                         capture_output=True, text=True)
    check(res.returncode == 0, 'its document is valid against the grammar ' + res.stderr.strip()[-200:])
    # The pair's shafts: terminal 2 on the small cog, 3 on the large one;
    # 8 : 16 turns them at -2 : 1 (opposite senses).
    res = subprocess.run([bench, copy, '--steps', '50'], capture_output=True, text=True)
    angles = {int(row.split('\t')[2]): float(row.split('\t')[4]) for row in res.stdout.splitlines()
              if row.startswith('CTwoCogs\t') and len(row.split('\t')) == 6}
    ratio = angles[2] / angles[3] if angles.get(3) else None
    check(ratio is not None and abs(ratio + 2) < 1e-6,
          'the saved pair turns its shafts at 8 : 16, an angle ratio of -2 (%s)' % ratio)


if only in (None, 'edits'):
    # --- Edits run: in-place edits, quitting, scrolling, help, repair ---
    edits_save = [os.path.join(out, 'edited-in-place-%d.wzn' % i) for i in (1, 2)]
    for f in edits_save:
        if os.path.exists(f):
            os.remove(f)
    code, xml = convert(design)
    ten_k = next((p for p in parts_of(xml) if p['class'] == 'resistor' and p['values'].get('resistance') == '10000'),
                 None)
    proc, app, frame = start(design)
    try:
        x0, y0, w, h = settled_canvas(frame, 20)
        scroll = scroll_position(app, frame) or (0, 0)
        # The value label sits left of the resistor's body.
        label = (x0 + ten_k['pos'][0] - scroll[0] - 14, y0 + ten_k['pos'][1] - scroll[1])

        def editor():
            return app.findChild(lambda n: n.roleName == 'text' and n.showing and abs(centre(n)[1] - label[1]) < 12,
                                 retry=False, requireResult=False)

        def edit(typed, key):
            xdo('mousemove', '--sync', *label)
            xdo('click', 1)
            field = wait_for(editor, 10)
            if not check(field is not None, 'a click on the value label opens its editor (%s)' % typed):
                return
            xdo('key', 'ctrl+a')
            xdo('type', typed)
            xdo('key', key)
            check(wait_for(lambda: editor() is None, 10), '%s ends the edit of "%s"' % (key, typed))

        edit('330R', 'Return')
        shot('40-edited-330R.png')
        values = []
        if save_as(app, frame, edits_save[0]):
            values = sorted(float(p['values'].get('resistance', 'nan')) for p in parts_of(convert(edits_save[0])[1])
                            if p['class'] == 'resistor')
        check(values == [330.0, 4700.0], '"330R" and Enter give 330 ohm (%s)' % values)
        edit('1M', 'Return')
        edit('47', 'Escape')
        shot('41-escaped.png')
        values = []
        if save_as(app, frame, edits_save[1]):
            values = sorted(float(p['values'].get('resistance', 'nan')) for p in parts_of(convert(edits_save[1])[1])
                            if p['class'] == 'resistor')
        check(values == [4700.0, 1e6], '"1M" and Enter give 1 Mohm; "47" and Escape keep it (%s)' % values)
        # An unsaved edit, then File > Exit: the question, answered No.
        edit('22', 'Return')
        exit_answering(proc, app, frame, 'No', 'an in-place edit')
    finally:
        stop(proc)

    # Every part of the motor and cog train can be scrolled to: the view's
    # tiles, put together, hold all that vexo-render draws of the design.
    train = os.path.join(source, 'examples', 'motor-cog-train.wzn')
    rendered = os.path.join(out, '42-rendered.png')
    area = render_area(train, rendered)
    proc, app, frame = start(train)
    try:
        x0, y0, w, h = settled_canvas(frame, 20)
        if check(area is not None, 'vexo-render states the design area (%s)' % (area,)):
            vw, vh = w - 8, h - 8  # the scroll bars lie over the view's edge
            sheet = os.path.join(out, '43-scrolled-sheet.png')
            cmd = ['convert', '-size', '%dx%d' % (area[2] - area[0], area[3] - area[1]), 'xc:white']
            ys = list(range(area[1], area[3], vh)) or [area[1]]
            xs = list(range(area[0], area[2], vw)) or [area[0]]
            for ty in ys:
                for tx in xs:
                    set_scroll(frame, tx, ty)
                    at = scroll_position(app, frame)
                    if not check(at is not None, 'the view states its scroll position'):
                        continue
                    tile = shot('44-tile-%d-%d.png' % (tx, ty))
                    cmd += ['(', tile, '-crop', '%dx%d+%d+%d' % (vw, vh, x0, y0), '+repage', ')',
                            '-geometry', '%+d%+d' % (at[0] - area[0], at[1] - area[1]), '-composite']
            subprocess.run(cmd + [sheet], check=True)
            seen, drawn = ink_box(sheet), ink_box(rendered)
            check(all(abs(a - b) <= 6 for a, b in zip(seen, drawn)),
                  'scrolling reaches every part: the tiles\' ink %s covers the rendering\'s %s' % (seen, drawn))
        # F1 shows the help page rendered: a window titled by the page's
        # title, not its source text.
        xdo('key', 'F1')
        page = wait_for(lambda: app.findChild(lambda n: n.roleName == 'frame' and n.name == 'The design window',
                                              retry=False, requireResult=False), 10)
        shot('45-help.png')
        check(page is not None, 'F1 opens the design window\'s help page, titled by its HTML title')
        if page is not None:
            source_text = page.findChild(lambda n: '<' in (n.text or '') or '<' in n.name, retry=False,
                                         requireResult=False)
            check(source_text is None, 'the help page shows no markup')
            page.keyCombo('<Escape>')
    finally:
        stop(proc)

    # The blown fuse: the user takes the cause away (a larger resistor, typed
    # into its label), selects the fuse and hits the delete tool, which
    # replaces it; the new fuse holds.
    fuses = os.path.join(source, 'examples', 'fuse-blows.wzn')
    parts = parts_of(convert(fuses)[1])
    fuse = next(p for p in parts if p['class'] == 'fuse')
    load = next(p for p in parts if p['class'] == 'resistor')
    started = time.monotonic()
    proc, app, frame = start(fuses)
    try:
        x0, y0, w, h = settled_canvas(frame, 20)
        scroll = scroll_position(app, frame) or (0, 0)
        at = (x0 + fuse['pos'][0] - scroll[0], y0 + fuse['pos'][1] - scroll[1])
        body = (at[0] - 6, at[1] - 20, 12, 40)
        # The example's fuse blows within its first steps: grey, no black.
        blown = wait_for(lambda: count_colour(shot('46-fuse.png'), 'black', body) == 0, 20)
        # How long the first fuse took to blow here, from the start: a busy
        # machine runs fewer steps a second than the design asks for.
        blowing = time.monotonic() - started
        check(blown, 'the fuse blows: its body turns grey')
        label = (x0 + load['pos'][0] - scroll[0] - 14, y0 + load['pos'][1] - scroll[1])

        def label_editor():
            return app.findChild(lambda n: n.roleName == 'text' and n.showing and abs(centre(n)[1] - label[1]) < 12,
                                 retry=False, requireResult=False)

        def click_label():
            # While the explosion plays out the sheet takes no clicks: the
            # user clicks again.
            xdo('mousemove', '--sync', *label)
            xdo('click', 1)
            return wait_for(label_editor, 2)
        field = wait_for(click_label, 20)
        if check(field is not None, 'the load\'s value label opens its editor'):
            xdo('key', 'ctrl+a')
            xdo('type', '1k')
            xdo('key', 'Return')
        xdo('mousemove', '--sync', *at)
        xdo('click', 1)
        delete = frame.findChild(lambda n: n.roleName == 'push button' and n.name == 'delete', retry=False)
        xdo('mousemove', '--sync', *centre(delete))
        xdo('click', 1)
        question = alert_button(app, 'Yes')
        check(question is not None and 'Replace the destroyed component?' in question,
              'the delete tool on the blown fuse asks to replace it (%s)' % question)
        check(wait_for(lambda: count_colour(shot('47-repaired.png'), 'black', body) > 10, 10),
              'the replaced fuse is drawn whole again')
        # The new fuse runs at least as long as the first one took to blow
        # (a second at the least, 20 steps at the design's rate), however
        # slowly a busy machine steps it.
        time.sleep(min(max(1.0, blowing), 15.0))
        check(count_colour(shot('48-holds.png'), 'black', body) > 10, 'the new fuse holds 9 V over 1k')
        quit_and_discard = menu_by_pointer(frame, 'File', 'Exit')
        alert_button(app, 'No', 5)
        try:
            code = proc.wait(timeout=20 * PATIENCE)
        except subprocess.TimeoutExpired:
            code = 'still running'
        check(quit_and_discard and code == 0, 'the fuse run ends with 0 (%s)' % code)
    finally:
        stop(proc)

if only in (None, 'quit-two'):
    # --- Quit with two designs: a change in one, a selection in each ---
    import shutil
    led_copy = os.path.join(out, 'quit-led.wzn')
    divider_copy = os.path.join(out, 'quit-divider.wzn')
    shutil.copyfile(os.path.join(source, 'examples', 'red-led.wzn'), led_copy)
    shutil.copyfile(design, divider_copy)
    code, xml = convert(divider_copy)
    resistors = {p['values'].get('resistance'): p for p in parts_of(xml) if p['class'] == 'resistor'}

    # (A tab too narrow for its title shows the beginning of it and the mark.)
    def tab_of(title):
        return next((t for t in tabs(frame) if title in t.name), None)

    def shown_tab():
        return next((t.name for t in tabs(frame) if t.selected), None)
    proc, app, frame = start(led_copy, divider_copy)
    try:
        check(wait_for(lambda: len(tabs(frame)) == 2 and 'Voltage divider' in (shown_tab() or ''), 20),
              'both designs open, the divider shown (%s)' % shown_tab())
        box, (x0, y0), scroll = open_part_page(app, frame, resistors.get('4700'), r'^4')
        if check(box is not None, 'a click on the 4.7k shows its page'):
            xdo('key', 'Delete')
            check(wait_for(lambda: '*' in (shown_tab() or ''), 10), 'Delete takes the 4.7k away: the tab shows "*"')
            ten_k = resistors['10000']
            xdo('mousemove', '--sync', x0 + ten_k['pos'][0] - scroll[0], y0 + ten_k['pos'][1] - scroll[1])
            xdo('click', 1)
        led_tab = tab_of('red LED')
        if check(led_tab is not None, 'the LED design has its tab (%s)' % [t.name for t in tabs(frame)]):
            xdo('mousemove', '--sync', *centre(led_tab))
            xdo('click', 1)
        check(wait_for(lambda: 'red LED' in (shown_tab() or ''), 10), 'a click on its tab shows the LED design')
        menu(frame, 'Edit', 'Select All')
        shot('70-quit-two.png')
        xdo('key', 'ctrl+q')
        # The question comes with the changed design in front.
        alert = wait_for(lambda: app.findChild(lambda n: n.roleName == 'alert' and n.showing, retry=False,
                                               requireResult=False), 20)
        front = shown_tab()
        shot('71-quit-question.png')
        question = alert_button(app, 'Yes')
        check(alert is not None and question is not None and 'quit-divider.wzn' in question,
              'Ctrl+Q asks to save the changed divider (%s)' % question)
        check(front is not None and 'Voltage divider' in front, 'the divider is shown as it is asked about (%s)' % front)
        check(alert_button(app, 'Yes', 2) is None, 'the unchanged design is not asked about')
        try:
            code = proc.wait(timeout=20 * PATIENCE)
        except subprocess.TimeoutExpired:
            code = 'still running'
        check(code == 0, 'Ctrl+Q with two designs, answered Yes, ends the program with 0 (%s)' % code)
    finally:
        stop(proc)
    values = sorted(p['values'].get('resistance') for p in parts_of(convert(divider_copy)[1])
                    if p['class'] == 'resistor')
    check(values == ['10000'], 'the saved divider holds the change: only the 10k is left (%s)' % values)
    check(convert(led_copy)[1] == convert(os.path.join(source, 'examples', 'red-led.wzn'))[1],
          'the LED design\'s file is as it was')

res = subprocess.run(['desktop-file-validate', os.path.join(source, 'resources', 'desktop', 'vexo.desktop')])
check(res.returncode == 0, 'vexo.desktop passes desktop-file-validate')
sys.exit(1 if failures else 0)
