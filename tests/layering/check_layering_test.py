#!/usr/bin/env python3
"""The layering check against small trees: each crossing it must report, and
the includes it must let pass; and a target including a header of a library
it does not link. Each tree is built for real, once as a debug build and
once as a release build (NDEBUG), and the check judges the dependency
records of both."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# The source tree stays free of compiled copies.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402

COMPILER = os.environ.get("CXX", "c++")
NINJA = os.environ.get("NINJA", shutil.which("ninja") or "ninja")
# The flags of the two build types the small trees are built as.
BUILD_TYPES = {"debug": "-O0 -g", "release": "-O2 -DNDEBUG"}

# (file, its text, whether the check reports it[, other files of the tree])
CASES = [
    ("platform/forms/form.cpp", '#include "platform/clock/clock.h"\n', False),
    ("platform/forms/form.cpp", '#include "common/fun_ml.h"\n', True),
    ("platform/forms/form.cpp", '#include "clock/Frmclock.h"\n', True),
    ("platform/forms/form.cpp", '#include "../../common/fun_ml.h"\n', True),
    ("platform/forms/form.cpp", "#include <QPainter>\n", False),
    ("common/iniset.cpp", '#include "common/fun_ml.h"\n#include "platform/profile/profile.h"\n', False),
    ("common/iniset.cpp", '#include "settings/Main.h"\n', True),
    ("common/iniset.cpp", '  #  include <clock/Frmclock.h>\n', True),
    ("clock/Frmclock.cpp", '#include "common/fun_ml.h"\n#include "clock/time_glass.h"\n', False),
    ("clock/Frmclock.cpp", '#include "settings/mod_Setting.h"\n', True),
    ("clock/Frmclock.cpp", '#include "time_glass.h"\n', False),
    ("settings/Main.cpp", '#include "uninstaller/un_install.h"\n', True),
    ("uninstaller/main.cpp", '#include "tools/registry_export.h"\n', True),
    ("tools/zorvia-reg.cpp", '#include "clock/Frmclock.h"\n', True),
    ("addin/Module.cpp", '#include "platform/office/addin.h"\n', False),
    ("addin/Module.cpp", '#include "host/Host.h"\n', True),
    ("host/Host.cpp", '#include "addin/Module.h"\n', True),
    ("host/Host.cpp", '#include "common/fun_ml.h"\n', True),
    ("host/slide_painter.cpp", "#include <QPainter>\nQPainter p;\n", False),
    ("clock/Frmclock_popup.cpp", "#include <QPainter>\n", True),
    ("settings/talk_list_two.cpp", "#include <QtGui/QImage>\n", True),
    ("settings/Frm_data_sum.cpp", "  QImage img(4, 4, QImage::Format_RGB32);\n", True),
    ("addin/button_pictures.cpp", "const QColor kInk(40, 52, 72);\n", True),
    ("clock/Frm_page.cpp", "const QRect screen = s_.toolkit().primary_screen_px();\n", False),
    ("clock/Frm_page.cpp", '// a QImage in a comment\nauto t = "QPainter";\n', False),
    ("clock/Frm_page.cpp", '/* #include "settings/Main.h" */\n', False),
    ("tools/measure/qt_label_baseline.cpp", "#include <QFont>\nQFont f;\n", False),
    # ".." inside the path: the folder is the one the file lies in.
    ("settings/Main.cpp", '#include "common/../clock/Frmclock.h"\n', True),
    ("settings/Main.cpp", '#include "common/./fun_ml.h"\n', False),
    ("clock/Frmclock.cpp", '#include "../clock/time_glass.h"\n', False),
    ("clock/Frmclock.cpp", '#include <common/../settings/Main.h>\n', True),
    # A top folder the rules do not know, whatever it includes.
    ("gadgets/panel.cpp", '#include "clock/Frmclock.h"\n#include "settings/Main.h"\n', True),
    ("gadgets/panel.h", "int x;\n", True),
    # Test code is no layer's to include.
    ("clock/Frmclock.cpp", '#include "tests/clock/windows_fixture.h"\n', True),
    ("tests/clock/Frmclock_test.cpp", '#include "clock/Frmclock.h"\n#include "settings/Main.h"\n', False),
    ("bench/clock_bench.cpp", '#include "settings/Main.h"\n#include "tests/clock/windows_fixture.h"\n', False),
    # Includes that the lines do not show as written: the compiler's own reading judges them.
    ("common/iniset.cpp", '#define FACE "clock/time_glass.h"\n#include FACE\n', True),
    ("clock/Frmclock.cpp", '#define FACE "clock/time_glass.h"\n#include FACE\n', False),
    ("common/iniset.cpp", '#include \\\n"clock/time_glass.h"\n', True),
    ("common/iniset.cpp", 'const char* kAll = "/*";\n#include "clock/time_glass.h"\n/* the end */\n', True),
    ("common/iniset.cpp", '#include "common/clk/time_glass.h"\n', True),
    ("clock/Frmclock.cpp", '#include "common/clk/time_glass.h"\n', False),
    # An include that only a release build makes, through a macro.
    ("common/iniset.cpp", '#ifdef NDEBUG\n#define FACE "clock/time_glass.h"\n#include FACE\n#endif\n', True),
    ("clock/Frmclock.cpp", '#ifdef NDEBUG\n#define FACE "clock/time_glass.h"\n#include FACE\n#endif\n', False),
    # Through a file of common/ that is no header by its suffix, or has none.
    ("common/iniset.cpp", '#include "common/glass_parts.inc"\n', True,
     {"common/glass_parts.inc": '#include "clock/time_glass.h"\n'}),
    ("common/iniset.cpp", '#include "common/glass_parts"\n', True,
     {"common/glass_parts": '#define FACE "clock/time_glass.h"\n#include FACE\n'}),
    ("clock/Frmclock.cpp", '#include "clock/glass_parts.inc"\n', False,
     {"clock/glass_parts.inc": '#include "clock/time_glass.h"\n#include "common/fun_ml.h"\n'}),
]


def build_small_tree(root, out, flags):
    """Builds every source file of the tree's layers with ninja, the compiler
    writing its dependency records as in the real build; a file that does
    not compile (Qt is not there) leaves none."""
    os.makedirs(out, exist_ok=True)
    lines = [
        "rule cxx",
        f"  command = {COMPILER} -std=c++20 {flags} -I {root} -fsyntax-only -MD -MF $out.d $in && touch $out",
        "  depfile = $out.d",
        "  deps = gcc",
    ]
    sources = [relative for _, relative in check_layering.layered_files(root) if relative.endswith(".cpp")]
    for n, relative in enumerate(sources):
        lines.append(f"build o{n}: cxx {os.path.join(root, relative)}")
    with open(os.path.join(out, "build.ninja"), "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([NINJA, "-C", out, "-k", "0"], capture_output=True)


def check_built_both(root, builds):
    found = []
    for build_type, flags in BUILD_TYPES.items():
        out = os.path.join(builds, build_type)
        build_small_tree(root, out, flags)
        found += check_layering.check_built(root, out, NINJA)
    return found


class LayeringCheck(unittest.TestCase):
    def test_cases(self):
        for path, text, crossing, *more in CASES:
            others = more[0] if more else {}
            with self.subTest(path=path, text=text, others=others), tempfile.TemporaryDirectory() as root, \
                    tempfile.TemporaryDirectory() as builds:
                files = {"common/fun_ml.h": "", "clock/time_glass.h": "",
                         # Every tree has a source file of a layer to build.
                         "platform/base.cpp": "int base;\n", path: text}
                files.update(others)
                for name, content in files.items():
                    full = os.path.join(root, name)
                    os.makedirs(os.path.dirname(full), exist_ok=True)
                    with open(full, "w") as f:
                        f.write(content)
                # A folder of common/ that is clock/ under another name.
                os.symlink("../clock", os.path.join(root, "common", "clk"))
                found = check_layering.check_tree(root) + check_built_both(root, builds)
                self.assertEqual(bool(found), crossing, found)
                named = tuple(name + ":" for name in [path, *others]) + (path.split("/")[0] + "/:",)
                for line in found:
                    self.assertTrue(line.startswith(named), line)

    def test_an_unbuilt_tree_is_reported(self):
        with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as out:
            os.makedirs(os.path.join(root, "common"))
            with open(os.path.join(root, "common", "iniset.cpp"), "w") as f:
                f.write("int x;\n")
            with open(os.path.join(out, "build.ninja"), "w") as f:
                f.write("rule cxx\n  command = true\n")
            found = check_layering.check_built(root, out, NINJA)
            self.assertEqual(len(found), 1, found)
            self.assertIn("no source file of the tree was built there", found[0])

    def test_build_trees_and_hidden_folders_are_not_read(self):
        with tempfile.TemporaryDirectory() as root:
            for path, text in (("build-x/CMakeCache.txt", ""), ("build-x/gen/moc_a.cpp", '#include "settings/Main.h"\n'),
                               ("clock/build/CMakeCache.txt", ""), ("clock/build/x.cpp", '#include "settings/Main.h"\n'),
                               (".cache/x.cpp", '#include "settings/Main.h"\n'), ("docs/readme.md", "")):
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            with tempfile.TemporaryDirectory() as builds:
                os.makedirs(os.path.join(root, "platform"))
                with open(os.path.join(root, "platform", "base.cpp"), "w") as f:
                    f.write("int base;\n")
                self.assertEqual(check_layering.check_tree(root) + check_built_both(root, builds), [])

    def test_links(self):
        # (how settings/Main.h includes common/mod_Setting.h, what settings_shell links, whether it is reported)
        link_cases = [
            ('"common/mod_Setting.h"', "", True),
            ('"common/mod_Setting.h"', "common_clock", False),
            ('"common/mod_Setting.h"', "clock_base", False),
            ('"common/mod_Setting.h"', "common", True),
            ("<common/mod_Setting.h>", "common", True),
            ('"../common/mod_Setting.h"', "common", True),
            ('"common/../common/mod_Setting.h"', "common", True),
            ('"../common/mod_Setting.h"', "common_clock", False),
        ]
        for include, links, crossing in link_cases:
            with self.subTest(include=include, links=links), tempfile.TemporaryDirectory() as root:
                files = {
                    "common/mod_Setting.h": "",
                    "common/mod_Setting.cpp": '#include "common/mod_Setting.h"\n',
                    "common/fun_ml.cpp": "",
                    "settings/Main.h": f"#include {include}\n",
                    "settings/Main.cpp": '#include "settings/Main.h"\n',
                }
                for path, text in files.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as f:
                        f.write(text)
                targets = os.path.join(root, "targets.txt")
                with open(targets, "w") as f:
                    f.write(f"common|{root}/common|fun_ml.cpp|\n")
                    f.write(f"common_clock|{root}/common|mod_Setting.cpp|common\n")
                    f.write(f"clock_base|{root}/clock||common_clock\n")
                    f.write(f"settings_shell|{root}/settings|Main.cpp|{links}\n")
                found = check_layering.check_links(root, check_layering.read_targets(targets))
                self.assertEqual(bool(found), crossing, found)
                for line in found:
                    self.assertTrue(line.startswith("settings/Main.h:1: settings_shell includes"), line)


if __name__ == "__main__":
    unittest.main()
