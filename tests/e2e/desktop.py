#!/usr/bin/python3
"""The desktop program end to end, as a user starts it: `vexo -desktop`
with a design, an empty settings folder, driven through the accessibility
tree (dogtail). Checks the document tab, the drawn design in a screenshot,
File > New, and quitting through File > Exit with exit code 0.

usage: desktop.py VEXO SOURCE_DIR OUT_DIR   (under tests/gui/run_gui.sh)"""
import os
import subprocess
import sys
import time

import dogtail.config
dogtail.config.config.checkForA11y = False
dogtail.config.config.searchCutoffCount = 20
dogtail.config.config.defaultDelay = 0.2
import dogtail.tree  # noqa: E402

vexo, source, out = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(out, exist_ok=True)
design = os.path.join(source, 'examples', 'voltage-divider.wzn')
failures = []


def check(cond, what):
    print(('ok   ' if cond else 'FAIL ') + what, flush=True)
    if not cond:
        failures.append(what)


def shot(name):
    path = os.path.join(out, name)
    subprocess.run(['import', '-window', 'root', path], check=True)
    return path


def count_colour(path, colour):
    # Pixels of one colour: everything else becomes white, the colour black.
    res = subprocess.run(['convert', path, '-fill', 'white', '+opaque', colour, '-fill', 'black', '-opaque', colour,
                          '-format', '%[fx:int(w*h*(1-mean)+0.5)]', 'info:'], capture_output=True, text=True)
    return int(res.stdout.strip() or 0)


env = dict(os.environ)
proc = subprocess.Popen([vexo, '-desktop', design], env=env)
try:
    app = None
    for _ in range(100):
        try:
            app = dogtail.tree.root.application(os.path.basename(vexo))
            break
        except Exception:  # not registered yet
            time.sleep(0.2)
    check(app is not None, 'the program appears in the accessibility tree')
    if app is None:
        raise SystemExit(1)
    frame = app.child(roleName='frame')
    check(frame.name.startswith('Quenthrix Corvane'), 'main window title: ' + frame.name)
    tab = frame.findChild(lambda n: n.roleName == 'page tab' and 'voltage-divider.wzn' in n.name, retry=True)
    check(tab is not None and tab.name == '"Voltage divider" voltage-divider.wzn', 'the design opens in its own tab')
    time.sleep(1.0)
    first = shot('01-opened.png')
    check(count_colour(first, 'black') > 300, 'the design is drawn (black wires and symbols on the screen)')

    frame.menu('File').menuItem('New').doActionNamed('click')
    time.sleep(1.0)
    tabs = [n for n in frame.findChildren(lambda n: n.roleName == 'page tab')]
    check(len(tabs) == 2, 'File > New adds a second document tab (%d)' % len(tabs))
    shot('02-new.png')

    frame.menu('File').menuItem('Exit').doActionNamed('click')
    code = proc.wait(timeout=20)
    check(code == 0, 'File > Exit ends the program with 0 (%s)' % code)
finally:
    if proc.poll() is None:
        proc.kill()
        proc.wait()

res = subprocess.run(['desktop-file-validate', os.path.join(source, 'resources', 'desktop', 'vexo.desktop')])
check(res.returncode == 0, 'vexo.desktop passes desktop-file-validate')
sys.exit(1 if failures else 0)
