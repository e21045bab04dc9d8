#!/usr/bin/env python3
"""Makes the longest name list a worksheet holds with openpyxl, as a person
saves one from Python: a header and 1,048,575 rows, a name and a class in
each, written row by row (openpyxl's write-only workbook). Usage:
make_long_list.py PATH [chinese|latin]
chinese (the default): 姓名, 班级; 学生1 to 学生1048575, 一班 to 四十班 in turn.
latin: Name, Class; Student1 to Student1048575, Class 1 to Class 40 in turn.
openpyxl writes every text inline in the worksheet, each Chinese character
as a character reference, so the Chinese sheet's part is some 159 MB and the
Latin one's some 100 MB."""
import os
import sys

import openpyxl

ROWS = 1048576
DIGITS = "一二三四五六七八九"


def chinese_number(n):
    """1 to 40 as 一 to 四十."""
    tens, ones = divmod(n, 10)
    text = (DIGITS[tens - 1] if tens > 1 else "") + ("十" if tens else "")
    return text + (DIGITS[ones - 1] if ones else "")


def main():
    path = sys.argv[1]
    kind = sys.argv[2] if len(sys.argv) > 2 else "chinese"
    if kind == "chinese":
        header = ["姓名", "班级"]
        classes = [chinese_number(n) + "班" for n in range(1, 41)]
        name = "学生%d"
    else:
        header = ["Name", "Class"]
        classes = ["Class %d" % n for n in range(1, 41)]
        name = "Student%d"
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("名单")
    ws.append(header)
    for i in range(1, ROWS):
        ws.append([name % i, classes[(i - 1) % 40]])
    # Saved under another name first, so a save broken off leaves no
    # workbook that looks made.
    wb.save(path + ".part")
    os.replace(path + ".part", path)


main()
