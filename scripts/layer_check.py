#!/usr/bin/env python3
"""Refuses includes and library links that run upward through the layers.

The source folders stand in one order (README, Layout); a folder includes
only what stands below it, and a library links only libraries of folders
below it. This lists the quoted includes of every source file and the link
dependencies of every library declared in the top CMakeLists.txt, and
names each arrow that runs upward or sideways, unless the allow-list
(scripts/layer_allow.txt) holds it.

Usage: layer_check.py [--root DIR] [--allow FILE] [--list]
Exit 0 when every arrow runs downward, 1 when one does not, 2 on misuse.
"""

import argparse
import os
import re
import sys

# From the bottom up. Folders in one row stand side by side: neither may
# include the other, except as PEERS says. A subfolder belongs to its top
# folder's row unless it has a row of its own.
LAYERS = [
    ["platform"],
    ["graphics", "swf"],
    ["core"],
    ["text"],
    ["export", "instruments"],
    ["components", "swf/viewer"],
    ["programming"],
    ["app"],
    ["shell", "ui"],
    ["shell/wx", "ui/wx"],
    ["app/main"],
]
# Side-by-side folders that may include each other (from, to).
PEERS = {("shell", "ui"), ("ui", "shell"), ("shell/wx", "ui/wx")}
# Only these folders may include the GUI toolkit.
TOOLKIT_FOLDERS = {"shell/wx", "ui/wx"}

LEVEL = {folder: i for i, row in enumerate(LAYERS) for folder in row}
SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer folder a path (file or folder, relative to the root)
    belongs to, or None when it lies outside the layered folders."""
    parts = path.replace(os.sep, "/").split("/")
    for n in (2, 1):
        key = "/".join(parts[:n])
        if len(parts) >= n and key in LEVEL:
            return key
    return None


def arrow_fault(source, target):
    """Why an arrow from layer folder source to target is refused, or None."""
    if source == target:
        return None
    if LEVEL[target] < LEVEL[source]:
        return None
    if (source, target) in PEERS:
        return None
    if LEVEL[target] == LEVEL[source]:
        return f"{target}/ stands beside {source}/, not below it"
    return f"{target}/ stands above {source}/"


def scan_includes(root):
    """(file, include, reason) for every include that runs upward, and the
    count of files read."""
    faults = []
    files = 0
    for top in sorted({row.split("/")[0] for row in LEVEL}):
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                source = layer_of(rel)
                if source is None:
                    continue
                files += 1
                with open(full, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE_RE.match(line)
                        if not m:
                            continue
                        bracket, included = m.groups()
                        if bracket == "<":
                            if included.startswith("wx/") and source not in TOOLKIT_FOLDERS:
                                faults.append((rel, included, "the GUI toolkit is only for shell/wx/ and ui/wx/"))
                            continue
                        if "/" not in included:
                            continue
                        target = layer_of(os.path.normpath(os.path.join(os.path.dirname(rel), included))
                                          if included.startswith("../") else included)
                        if target is None:
                            continue
                        reason = arrow_fault(source, target)
                        if reason:
                            faults.append((rel, included, reason))
    return faults, files


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] if not line.lstrip().startswith("#") else "" for line in text.splitlines())


def cmake_calls(text, command):
    """Argument lists of every call of command in text."""
    for m in re.finditer(r"\b" + command + r"\s*\(([^)]*)\)", text):
        yield m.group(1).split()


def scan_links(root):
    """(library, dependency, reason) for every link that runs upward, and
    the libraries found."""
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.exists(path):
        return [], {}
    with open(path, encoding="utf-8") as f:
        text = strip_cmake_comments(f.read())
    folders = {}
    links = []
    for args in cmake_calls(text, "vexo_library"):
        if len(args) >= 2 and not args[0].startswith("$"):
            folders[args[0]] = args[1]
            links += [(args[0], dep) for dep in args[2:]]
    for args in cmake_calls(text, "target_link_libraries"):
        if args:
            links += [(args[0], dep) for dep in args[1:] if dep not in ("PUBLIC", "PRIVATE", "INTERFACE")]
    faults = []
    for library, dep in links:
        if library not in folders or dep not in folders:
            continue
        source, target = layer_of(folders[library]), layer_of(folders[dep])
        if source is None or target is None:
            continue
        reason = arrow_fault(source, target)
        if reason:
            faults.append((library, dep, reason))
    return faults, folders


def read_allow(path):
    allowed = set()
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split("#", 1)[0].split()
                if len(words) == 3 and words[0] in ("include", "link"):
                    allowed.add(tuple(words))
                elif words:
                    print(f"layer check: {path}: cannot read '{line.strip()}'", file=sys.stderr)
                    sys.exit(2)
    return allowed


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Refuses includes and links that run upward through the layers.")
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--allow", default=None, help="allow-list (default: scripts/layer_allow.txt under the root)")
    parser.add_argument("--list", action="store_true", help="also list the allowed arrows that are still there")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    allow_path = args.allow if args.allow is not None else os.path.join(root, "scripts", "layer_allow.txt")
    allowed = read_allow(allow_path)

    include_faults, files = scan_includes(root)
    link_faults, libraries = scan_links(root)
    arrows = [("include", rel, included, reason, f'{rel}: includes "{included}"')
              for rel, included, reason in include_faults]
    arrows += [("link", library, dep, reason, f"CMakeLists.txt: {library} links {dep}")
               for library, dep, reason in link_faults]
    refused = 0
    seen = set()
    for kind, a, b, reason, where in arrows:
        key = (kind, a, b)
        seen.add(key)
        if key in allowed:
            if args.list:
                print(f"allowed for now: {where}: {reason}")
            continue
        print(f"{where}: {reason}", file=sys.stderr)
        refused += 1
    for kind, a, b in sorted(allowed - seen):
        print(f"layer check: allow-list entry no longer needed: {kind} {a} {b}")
    if refused:
        print(f"layer check: {refused} arrow(s) run upward (layers: README, Layout)", file=sys.stderr)
        return 1
    print(f"layer check: {files} files, {len(libraries)} libraries, every arrow runs downward"
          + (f" ({len(seen)} allowed for now)" if seen else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
