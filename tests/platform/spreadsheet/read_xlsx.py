#!/usr/bin/env python3
"""Prints what an independent reader (openpyxl) finds in a workbook.

One line per worksheet: "sheet<TAB>name", then one line per cell that has a
value: "row<TAB>column<TAB>type<TAB>number format<TAB>value", with "\\n",
"\\r", "\\t" and "\\\\" escaped. type is "s" (text), "n" (number) or "f"
(formula). Texts have the package's _xHHHH_ escapes of control characters
decoded, as a spreadsheet program shows them (openpyxl leaves them)."""
import re
import sys

import openpyxl


def esc(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("sheet\t" + esc(ws.title))
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            t = c.data_type
            v = c.value
            if t == "n":
                v = repr(float(v))
            elif isinstance(v, str):
                v = re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), v)
            print("%d\t%d\t%s\t%s\t%s" % (c.row, c.column, t, esc(c.number_format), esc(str(v))))
