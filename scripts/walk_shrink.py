#!/usr/bin/env python3
"""Shrinks a record of the desktop walk to the fewest actions that still
fail the same way (the same check, or the same sanitizer report).

usage: walk_shrink.py TEST_BINARY RECORD [--jobs N]
Writes RECORD.shrunk and prints it."""
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_GUI = os.path.join(HERE, "..", "tests", "gui", "run_gui.sh")


def signature(output):
    m = re.search(r"walk: FAILED after \d+ actions \(seed \d+\): (\w+): (\S+(?: \S+){0,3})", output)
    if m:
        return m.group(1) + ": " + m.group(2)
    m = re.search(r"SUMMARY: AddressSanitizer: (\S+) \S+ in (\S+)", output)
    if m:
        return "asan: " + m.group(1) + " in " + m.group(2)
    m = re.search(r"ERROR: AddressSanitizer: (\S+)", output)
    if m:
        return "asan: " + m.group(1)
    m = re.search(r"runtime error: (.{0,40})", output)
    if m:
        return "ubsan: " + m.group(1)
    if "toolkit assertion" in output:
        return "assertion"
    return None


def run(binary, header, lines):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("".join(h + "\n" for h in header) + "".join(l + "\n" for l in lines))
        path = f.name
    env = dict(os.environ, VEXO_WALK_REPLAY=path)
    try:
        p = subprocess.run([RUN_GUI, binary, "--gtest_filter=DesktopWalk.Replay"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1800)
        out = p.stdout.decode("utf-8", "replace")
        return signature(out) if p.returncode != 0 else None
    except subprocess.TimeoutExpired:
        return "timeout"
    finally:
        os.unlink(path)


def main():
    binary, record = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 3
    header, lines = [], []
    for line in open(record):
        line = line.rstrip("\n")
        if line.startswith("# seed"):
            header.append(line)
        elif line and not line.startswith("#"):
            lines.append(line)
    wanted = run(binary, header, lines)
    if not wanted:
        sys.exit("walk_shrink: the record does not fail")
    print("walk_shrink: %d actions fail with %s" % (len(lines), wanted), flush=True)
    out = record + ".shrunk"

    def keep():
        # Written at each cut, so that a shrink stopped early keeps its best.
        with open(out, "w") as f:
            f.write("".join(h + "\n" for h in header) + "# fails with " + wanted + "\n" +
                    "".join(l + "\n" for l in lines))
    # Cuts chunks out, largest first; the first cut that still fails the
    # same way is kept (tries run side by side).
    chunk = max(len(lines) // 2, 1)
    while chunk >= 1:
        cut = True
        while cut:
            cut = False
            starts = list(range(0, len(lines), chunk))
            for at in range(0, len(starts), jobs):
                batch = starts[at:at + jobs]
                tries = [lines[:s] + lines[s + chunk:] for s in batch]
                with ThreadPoolExecutor(max_workers=jobs) as pool:
                    results = list(pool.map(lambda t: run(binary, header, t), tries))
                hit = next((t for t, r in zip(tries, results) if r == wanted), None)
                if hit is not None:
                    lines = hit
                    keep()
                    print("walk_shrink: %d actions" % len(lines), flush=True)
                    cut = True
                    break
        chunk //= 2
    keep()
    print("walk_shrink: %d actions in %s:" % (len(lines), out))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
