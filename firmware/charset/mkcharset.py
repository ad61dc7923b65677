#!/usr/bin/env python3
"""Convert the glyph drawings into the 2 KB character ROM.

Usage: mkcharset.py CHARSET_DIR OUT.bin

CHARSET_DIR holds set1.txt (upper case and graphics, $D000) and set2.txt
(lower and upper case, $D400). Each file lists the 128 glyphs of its set by
screen code:

    ; a comment
    $01 A
    ...##...
    ..####..        (8 rows of 8 pixels, '#' set, '.' clear, top row first)
    ...

A glyph in set2.txt may instead be taken from set 1:

    $41 A = $01             the set-1 glyph with screen code $01
    $20-$3f digits = same   the set-1 glyphs with the same codes

Every code 0-127 must be defined exactly once in each set. The output is set
1 followed by set 2, 8 bytes per glyph, bit 7 = leftmost pixel.
"""

import re
import sys
from pathlib import Path

GLYPHS = 128
HEADER = re.compile(r"^\$([0-9a-fA-F]{2})(?:-\$([0-9a-fA-F]{2}))?\s+(.*?)\s*$")
COPY = re.compile(r"^(.*?)\s*=\s*(?:\$([0-9a-fA-F]{2})|(same))$")
ROW = re.compile(r"^[.#]{8}$")


class CharsetError(Exception):
    pass


def parse(path, base=None):
    """Return the 128 glyphs of one file as lists of 8 row bytes."""
    glyphs = [None] * GLYPHS
    lines = path.read_text(encoding="utf-8").splitlines()
    i = 0

    def define(code, rows, where):
        if code >= GLYPHS:
            raise CharsetError(f"{where}: screen code ${code:02x} out of range")
        if glyphs[code] is not None:
            raise CharsetError(f"{where}: screen code ${code:02x} defined twice")
        glyphs[code] = rows

    while i < len(lines):
        line = lines[i].strip()
        where = f"{path.name}:{i + 1}"
        i += 1
        if not line or line.startswith(";"):
            continue
        m = HEADER.match(line)
        if not m:
            raise CharsetError(f"{where}: expected a glyph header, got {line!r}")
        first = int(m.group(1), 16)
        last = int(m.group(2), 16) if m.group(2) else first
        copy = COPY.match(m.group(3))
        if copy:
            if base is None:
                raise CharsetError(f"{where}: copies are only allowed in set 2")
            if copy.group(3):
                for code in range(first, last + 1):
                    define(code, list(base[code]), where)
            else:
                if last != first:
                    raise CharsetError(f"{where}: a range copies with '= same'")
                define(first, list(base[int(copy.group(2), 16)]), where)
            continue
        if last != first:
            raise CharsetError(f"{where}: a drawn glyph has one screen code")
        rows = []
        while len(rows) < 8:
            if i >= len(lines):
                raise CharsetError(f"{where}: glyph ${first:02x} has {len(rows)} rows")
            row = lines[i].strip()
            i += 1
            if not ROW.match(row):
                raise CharsetError(
                    f"{path.name}:{i}: glyph ${first:02x}: bad row {row!r}")
            rows.append(int(row.replace("#", "1").replace(".", "0"), 2))
        define(first, rows, where)

    missing = [f"${c:02x}" for c in range(GLYPHS) if glyphs[c] is None]
    if missing:
        raise CharsetError(f"{path.name}: missing glyphs {' '.join(missing)}")
    return glyphs


def build(directory):
    set1 = parse(directory / "set1.txt")
    set2 = parse(directory / "set2.txt", base=set1)
    return bytes(b for glyph in set1 + set2 for b in glyph)


def main(argv):
    if len(argv) != 3:
        print("usage: mkcharset.py CHARSET_DIR OUT.bin", file=sys.stderr)
        return 2
    try:
        data = build(Path(argv[1]))
    except (CharsetError, OSError) as err:
        print(f"mkcharset: {err}", file=sys.stderr)
        return 1
    Path(argv[2]).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
