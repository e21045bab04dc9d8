#!/usr/bin/env python3
"""Reads a CSV file with Python's RFC 4180 reader (UTF-8, byte-order mark
dropped) and prints one line per record: its fields joined by TAB, with
"\\n", "\\r", "\\t" and "\\\\" escaped."""
import csv
import sys


def esc(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    for record in csv.reader(f, strict=True):
        print("\t".join(esc(x) for x in record))
