#!/usr/bin/env python3
"""Makes the workbook of 300,000 names the list-drawing page reads in the
end-to-end test, as a person saves one from Python with openpyxl's
write-only workbook: a sheet 名单 with the header 姓名, 部门 and rows P0 to
P299999, departments D0 to D49 in turn. Usage: make_draw_workbook.py PATH"""
import os
import sys

import openpyxl

ROWS = 300000


def main():
    path = sys.argv[1]
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("名单")
    ws.append(["姓名", "部门"])
    for i in range(ROWS):
        ws.append([f"P{i}", f"D{i % 50}"])
    # Saved under another name first, so a save broken off leaves no
    # workbook that looks made.
    wb.save(path + ".part")
    os.replace(path + ".part", path)


main()
