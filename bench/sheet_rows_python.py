"""Reads the names of a workbook's first sheet with openpyxl's read-only
workbook, as a Python program would: the first column of every row after
the first, blank cells skipped. Prints the processor time of the reading in
seconds, the peak resident size of the process in MiB and the number of
names. The long-list benchmark runs it beside the program's own reader on
the same file: python3 bench/sheet_rows_python.py list.xlsx"""
import resource
import sys
import time

import openpyxl

start = time.process_time()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
ws = wb.worksheets[0]
names = []
first = True
for row in ws.iter_rows(max_col=1, values_only=True):
    if first:
        first = False
        continue
    value = row[0] if row else None
    if value is not None and str(value).strip(" "):
        names.append(str(value))
wb.close()
took = time.process_time() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print("%.3f %.0f %d" % (took, peak, len(names)))
