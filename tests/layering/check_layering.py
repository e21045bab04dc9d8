#!/usr/bin/env python3
"""Checks that the #include lines of the source tree keep to its layers.

  check_layering.py ROOT [--targets FILE] [--build BUILD_DIR ...] [--ninja NINJA]

platform/ stands in for the operating system and includes nothing above it;
common/ builds on platform/ alone; each program (clock/, addin/, settings/,
uninstaller/, tools/) builds on platform/ and common/ and never includes
another program's folder. host/, the stand-in presentation program, reaches
the add-in only through platform/office and uses none of common/. tests/
and bench/ may include every layer; nothing else includes them. A top
folder with source files that is none of these is reported: a new folder
gets its rules here before it builds on the others. An include is judged
by the file it names once "." and ".." are resolved, so
"common/../clock/x.h" counts as clock/. Build trees (a folder holding
CMakeCache.txt) and hidden folders are not read.

The lines are read as written, and with --build, each build tree named is
judged by what its compiler opened: the dependency records of its real build
(`ninja -t deps`, or the .d files a Makefile build leaves). An include named
by a macro, under a condition of that build type (#ifdef NDEBUG), continued
onto the next line, behind a string holding "/*", through a file of any
suffix (a .inc file) or a symlinked folder counts as the real file the
compiler opened for the source file being built. A build tree with no such
records (not built yet) is reported, so the check never passes unseen.

Above platform/, Qt's painting classes are reached through platform/forms
(Canvas, Picture), not used directly. host/ is a Qt program in its own right
(it stands in for another vendor's program) and tools/measure/ holds a plain
Qt baseline that is measured against the clock, so both may paint.

With --targets (written by the configure step: one line per target,
NAME|SOURCE_DIR|SOURCES|LINKED LIBRARIES, lists joined by commas), a target
must also link, directly or through what it links, the library whose source
file is the included header's: a header goes with the .cpp of its name.

Prints each crossing as FILE:LINE and exits 1 when there is one.
"""

import argparse
import os
import posixpath
import re
import subprocess
import sys

PROGRAMS = ("clock", "addin", "settings", "uninstaller", "tools")
# The folders each top folder may include from.
ALLOWED = {"platform": {"platform"}, "common": {"platform", "common"}, "host": {"platform", "host"}}
for program in PROGRAMS:
    ALLOWED[program] = {"platform", "common", program}
# The folders that may include every layer (and that no layer includes).
FREE = ("tests", "bench")
KNOWN = set(ALLOWED) | set(FREE)

SOURCE_ONLY = (".cpp", ".cc", ".cxx", ".c")
SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".cpp", ".cc", ".cxx", ".ipp", ".inl", ".inc", ".tcc")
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
    """The top folder of our tree that an include names, or None for others.

    The compiler looks for a quoted include beside the including file first,
    then (like an angle include) from the top of the tree; the first that
    exists is the file. ".." parts are resolved before the folder is taken.
    """
    candidates = [spelled]
    if quoted:
        candidates.insert(0, posixpath.join(including_dir, spelled))
    for candidate in candidates:
        relative = posixpath.normpath(candidate)
        if not relative.startswith("../") and os.path.isfile(os.path.join(root, relative)):
            return top_folder(relative)
    # A header that does not exist (yet): by its spelling from the top.
    relative = posixpath.normpath(spelled)
    first = top_folder(relative)
    if first in KNOWN and "/" in relative:
        return first
    return None


def is_build_tree(folder):
    return os.path.isfile(os.path.join(folder, "CMakeCache.txt"))


def has_sources(folder):
    for current, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not is_build_tree(os.path.join(current, d))]
        if any(name.endswith(SOURCE_SUFFIXES) for name in files):
            return True
    return False


def unknown_folders(root):
    """Top folders with source files that the rules do not name."""
    found = []
    for name in sorted(os.listdir(root)):
        folder = os.path.join(root, name)
        if name in KNOWN or name.startswith(".") or not os.path.isdir(folder) or is_build_tree(folder):
            continue
        if has_sources(folder):
            found.append(f"{name}/: a top folder with sources that the layers do not know "
                         f"(known: {', '.join(sorted(KNOWN))})")
    return found


def strip_block_comments(text):
    # Keeps line numbers: a comment's newlines stay.
    return re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)


def check_tree(root):
    crossings = unknown_folders(root)
    for layer in sorted(ALLOWED):
        base = os.path.join(root, layer)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not is_build_tree(os.path.join(folder, d)))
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


def layered_files(root):
    """(layer, path relative to root) of every source file in a layer."""
    for layer in sorted(ALLOWED):
        for folder, dirs, files in os.walk(os.path.join(root, layer)):
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not is_build_tree(os.path.join(folder, d)))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield layer, os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def source_and_headers(paths):
    """An object's record names its source file first, but for the files a
    compiler reads before it (clang's sanitizer ignore lists)."""
    for index, path in enumerate(paths):
        if path.endswith(SOURCE_ONLY):
            return path, paths[:index] + paths[index + 1:]
    return paths[0], paths[1:]


def ninja_deps(build, ninja="ninja"):
    """{source file: [files its compile opened]} from ninja's records, as
    real paths."""
    done = subprocess.run([ninja, "-C", build, "-t", "deps"], capture_output=True, text=True, errors="replace")
    if done.returncode != 0:
        return None, done.stderr.strip() or done.stdout.strip()
    records, current = {}, None
    for line in done.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith((" ", "\t")):
            current = []
            records[line.split(": #deps", 1)[0]] = current
        elif current is not None:
            current.append(os.path.realpath(os.path.join(build, line.strip())))
    return dict(source_and_headers(opened) for opened in records.values() if opened), ""


def make_deps(build):
    """The same from the .d files a Makefile build leaves beside its objects."""
    found = {}
    for folder, _, files in os.walk(build):
        for name in files:
            if not name.endswith(".o.d"):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = f.read().replace("\\\n", " ")
            for rule in text.split("\n"):
                if ":" not in rule:
                    continue
                paths = [os.path.realpath(os.path.join(build, p)) for p in rule.split(":", 1)[1].split()]
                if paths:
                    source, headers = source_and_headers(paths)
                    found.setdefault(source, headers)
    return found, ""


def built_includes(build, ninja="ninja"):
    if os.path.isfile(os.path.join(build, "build.ninja")):
        return ninja_deps(build, ninja)
    return make_deps(build)


def check_built(root, build, ninja="ninja"):
    """Crossings in what the compiler opened for each source file of the
    build in `build`, whatever the spelling or the condition."""
    root = os.path.realpath(root)
    build = os.path.realpath(build)
    deps, complaint = built_includes(build, ninja)
    if deps is None:
        return [f"{build}: its dependency records cannot be read: {complaint}"]
    crossings, judged = [], 0
    for source, opened in sorted(deps.items()):
        if not source.startswith(root + os.sep) or source.startswith(build + os.sep):
            continue
        relative = os.path.relpath(source, root)
        layer = top_folder(relative)
        if layer not in ALLOWED:
            continue
        judged += 1
        for path in opened:
            # The system's and Qt's headers, and what a build tree makes, are
            # no layer's.
            if not path.startswith(root + os.sep) or path.startswith(build + os.sep):
                continue
            target = os.path.relpath(path, root)
            folder = top_folder(target)
            if folder in KNOWN and folder not in ALLOWED[layer]:
                crossings.append(
                    f"{relative}: {layer}/ opens {target} in the build {os.path.basename(build)} "
                    f"(it may include from {', '.join(sorted(ALLOWED[layer]))})"
                )
    if judged == 0:
        crossings.append(f"{build}: no source file of the tree was built there (build it before the check)")
    return crossings




def read_targets(path):
    targets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, source_dir, sources, links = line.split("|")
            files = [os.path.normpath(os.path.join(source_dir, s)) for s in sources.split(",") if s]
            targets[name] = (files, [l for l in links.split(",") if l])
    return targets


def check_links(root, targets):
    """Includes of a header whose library the including target does not link."""
    root = os.path.abspath(root)
    owners = {}  # path without its suffix -> targets compiling that source
    for name, (files, _) in targets.items():
        for f in files:
            stem, suffix = os.path.splitext(f)
            if suffix in SOURCE_ONLY:
                owners.setdefault(stem, set()).add(name)

    def closure(name):
        seen, todo = set(), [name]
        while todo:
            t = todo.pop()
            if t in seen or t not in targets:
                continue
            seen.add(t)
            todo.extend(targets[t][1])
        return seen

    crossings = []
    for name in sorted(targets):
        files, _ = targets[name]
        mine = set()
        for f in files:
            mine.add(f)
            stem = os.path.splitext(f)[0]
            for suffix in (".h", ".hpp"):
                if os.path.isfile(stem + suffix):
                    mine.add(stem + suffix)
        linked = closure(name)
        for path in sorted(mine):
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                continue
            relative = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip_block_comments(f.read())
            for number, line in enumerate(text.splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                spelled = m.group(2).strip()
                candidates = [os.path.join(root, spelled)]
                if m.group(1) == '"':
                    candidates.insert(0, os.path.join(os.path.dirname(path), spelled))
                header = None
                for candidate in candidates:
                    if os.path.isfile(candidate):
                        header = os.path.normpath(candidate)
                        break
                if header is None:
                    continue
                owned_by = owners.get(os.path.splitext(header)[0], set())
                if owned_by and not owned_by & linked:
                    crossings.append(
                        f"{relative}:{number}: {name} includes {spelled} of {', '.join(sorted(owned_by))} "
                        "without linking it"
                    )
    return crossings


def main(argv):
    parser = argparse.ArgumentParser(usage=__doc__.strip().splitlines()[2].strip())
    parser.add_argument("root")
    parser.add_argument("--targets")
    parser.add_argument("--build", action="append", default=[])
    parser.add_argument("--ninja", default="ninja")
    args = parser.parse_args(argv[1:])
    crossings = check_tree(args.root)
    for build in args.build:
        crossings += check_built(args.root, build, args.ninja)
    if args.targets:
        crossings += check_links(args.root, read_targets(args.targets))
    for c in crossings:
        print(c)
    if crossings:
        print(f"{len(crossings)} include(s) cross the layers")
        return 1
    print("includes keep to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
