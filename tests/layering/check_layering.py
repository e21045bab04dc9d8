#!/usr/bin/env python3
"""Checks that the #include lines of the source tree keep to its layers.

  check_layering.py ROOT

platform/ stands in for the operating system and includes nothing above it;
common/ builds on platform/ alone; each program (clock/, addin/, settings/,
uninstaller/, tools/) builds on platform/ and common/ and never includes
another program's folder. host/, the stand-in presentation program, reaches
the add-in only through platform/office and uses none of common/.

Above platform/, Qt's painting classes are reached through platform/forms
(Canvas, Picture), not used directly. host/ is a Qt program in its own right
(it stands in for another vendor's program) and tools/measure/ holds a plain
Qt baseline that is measured against the clock, so both may paint.

Prints each crossing as FILE:LINE and exits 1 when there is one.
"""

import os
import re
import sys

PROGRAMS = ("clock", "addin", "settings", "uninstaller", "tools")
# The folders each top folder may include from.
ALLOWED = {"platform": {"platform"}, "common": {"platform", "common"}, "host": {"platform", "host"}}
for program in PROGRAMS:
    ALLOWED[program] = {"platform", "common", program}

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".cpp", ".cc", ".cxx", ".ipp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Qt's painting classes, as headers (<QPainter>, <QtGui/QImage>, <QtGui>).
PAINTING = re.compile(
    r"^(QtGui/)?(QtGui|QPainter\w*|QImage\w*|QPixmap\w*|QBitmap|QPicture|QColor\w*|QFont\w*|QPen|QBrush|"
    r"QPolygonF?|QRegion|QTransform|Q\w*Gradient|QGlyphRun|QTextLayout|QStaticText|QRawFont)$"
)
# The same classes used by name, also when a header of platform/ brings them.
PAINTING_USE = re.compile(
    r"\b(QPainter\w*|QImage|QPixmap|QBitmap|QColor|QFont|QFontMetrics\w*|QPen|QBrush|QPolygonF?|QRgb|qRgba?|"
    r"Q\w*Gradient)\b"
)
PAINTING_ALLOWED = ("platform/", "host/", "tools/measure/")


def code_of(line):
    """The line without its // comment and the contents of its literals."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def top_folder(relative):
    return relative.split("/", 1)[0]


def included_folder(root, including_dir, spelled, quoted):
    """The top folder of our tree that an include names, or None for others."""
    first = spelled.split("/", 1)[0]
    if first in ALLOWED and "/" in spelled:
        return first
    if quoted:
        # Relative to the including file (a header beside it, or "../x/y.h").
        target = os.path.normpath(os.path.join(root, including_dir, spelled))
        if os.path.isfile(target):
            relative = os.path.relpath(target, root).replace(os.sep, "/")
            if not relative.startswith(".."):
                return top_folder(relative)
    return None


def strip_block_comments(text):
    # Keeps line numbers: a comment's newlines stay.
    return re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)


def check_tree(root):
    crossings = []
    for layer in sorted(ALLOWED):
        base = os.path.join(root, layer)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                including_dir = os.path.dirname(relative)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = strip_block_comments(f.read())
                for number, line in enumerate(text.splitlines(), 1):
                    m = INCLUDE.match(line)
                    if not m:
                        use = PAINTING_USE.search(code_of(line))
                        if use and not relative.startswith(PAINTING_ALLOWED):
                            crossings.append(
                                f"{relative}:{number}: {layer}/ paints with {use.group(1)} "
                                "(painting goes through platform/forms)"
                            )
                        continue
                    quoted, spelled = m.group(1) == '"', m.group(2).strip()
                    target = included_folder(root, including_dir, spelled, quoted)
                    if target is not None and target not in ALLOWED[layer]:
                        crossings.append(
                            f"{relative}:{number}: {layer}/ includes {spelled} "
                            f"(it may include from {', '.join(sorted(ALLOWED[layer]))})"
                        )
                    elif (not quoted and PAINTING.match(spelled)
                          and not relative.startswith(PAINTING_ALLOWED)):
                        crossings.append(
                            f"{relative}:{number}: {layer}/ paints with <{spelled}> "
                            "(painting goes through platform/forms)"
                        )
    return crossings


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    crossings = check_tree(argv[1])
    for c in crossings:
        print(c)
    if crossings:
        print(f"{len(crossings)} include(s) cross the layers")
        return 1
    print("includes keep to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
