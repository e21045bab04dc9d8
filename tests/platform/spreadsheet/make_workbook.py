#!/usr/bin/env python3
"""Makes a test workbook with Debian's own libraries: .xlsx with openpyxl,
.xls with xlwt. Reads a JSON description from standard input:
{"path": ..., "sheets": [{"name": ..., "cells": [[row, column, value], ...]}]}
with rows and columns from 0 and values texts or numbers."""
import json
import sys

spec = json.load(sys.stdin)
path = spec["path"]
if path.lower().endswith(".xlsx"):
    import openpyxl

    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for s in spec["sheets"]:
        ws = wb.create_sheet(s["name"])
        for r, c, v in s["cells"]:
            ws.cell(row=r + 1, column=c + 1, value=v)
    wb.save(path)
elif path.lower().endswith(".xls"):
    import xlwt

    wb = xlwt.Workbook(encoding="utf-8")
    for s in spec["sheets"]:
        ws = wb.add_sheet(s["name"])
        for r, c, v in s["cells"]:
            ws.write(r, c, v)
    wb.save(path)
else:
    sys.exit("unknown workbook type: " + path)
