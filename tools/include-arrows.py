#!/usr/bin/env python3
"""Lists the includes that run from a lower folder of the product to a higher one.

The folders stand on each other in this order, the lowest first; a file may include files
of its own folder and of the folders below it. Prints each include that runs upwards as
"<file>:<line>: <including folder> -> <included folder>: <include>", then their count;
exits 1 when there is any (0 otherwise), so that it can run as a check.

    tools/include-arrows.py [repository]
"""
import os
import re
import subprocess
import sys

# Lowest first; folders on one line share a floor. A sub-folder named here is of its own
# floor, not its parent's. plugins holds the bundles' entry points, on top of everything
# they wire together. Tests, tools and benchmarks stand above all of it and are not checked.
FLOORS = [
    ["platform"],
    ["engine"],
    ["storage"],
    ["state"],
    ["maxlink"],
    ["processor"],
    ["editions"],
    ["hostformats"],
    ["theme"],
    ["widgets"],
    ["editor"],
    ["plugins"],
    ["installer"],
]


def floor_of(path):
    best = None
    for index, folders in enumerate(FLOORS):
        for folder in folders:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best[1]):
                    best = (index, folder)
    return best


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = subprocess.run(["git", "-C", root, "ls-files", "*.h", "*.cpp"],
                           capture_output=True, text=True, check=True).stdout.split()
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    arrows = []
    for path in files:
        source = floor_of(path)
        if source is None:
            continue  # tests, tools, bench: above everything
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = include.match(line)
                if not match:
                    continue
                target = floor_of(match.group(1))
                if target is not None and target[0] > source[0]:
                    arrows.append(f"{path}:{number}: {source[1]} -> {target[1]}: {match.group(1)}")
    for arrow in arrows:
        print(arrow)
    print(f"{len(arrows)} includes run upwards")
    return 1 if arrows else 0


if __name__ == "__main__":
    sys.exit(main())
