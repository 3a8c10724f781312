#!/usr/bin/env python3
"""Fails when an include runs against the layers of the source tree.

Includes run one way: src/main -> the subsystems -> src/host -> src/base. A file under
src/base includes only base, one under src/host only host and base, a subsystem (any file
in its folder or its sub-folders) never src/main; subsystems may include each other. Usage: include_direction.py SRC_FOLDER
"""
import pathlib
import re
import sys

RANK = {"base": 0, "host": 1, "main": 3}  # every other folder is a subsystem
SUBSYSTEM = 2
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([A-Za-z0-9_]+)/')


def rank(folder):
    return RANK.get(folder, SUBSYSTEM)


def violations(src):
    folders = {p.name for p in src.iterdir() if p.is_dir()}
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        owner = path.relative_to(src).parts[0]
        if owner not in folders:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) not in folders:
                continue
            target = match.group(1)
            if rank(target) > rank(owner):
                found.append(f"{path.relative_to(src).as_posix()}:{number}: includes {target}/ ({line.strip()})")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found = violations(pathlib.Path(sys.argv[1]))
    for entry in found:
        print(entry)
    if found:
        print(f"{len(found)} include(s) against the direction main -> subsystems -> host -> base")
        return 1
    print("includes run one way: main -> subsystems -> host -> base")
    return 0


if __name__ == "__main__":
    sys.exit(main())
