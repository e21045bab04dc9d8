"""Reads the recorded runs of a testData.db as the statistics page lists
them (in the key's order) and formats each row's fields and text in the
page's forms; prints the processor time of the reading and formatting in
milliseconds. The statistics benchmark runs it beside the page on the same
file: python3 bench/stats_python.py testData.db [table]"""
import re
import sqlite3
import sys
import time

TIME = re.compile(r"^(\d{1,2}):(\d\d):(\d\d)$")


def number_field(v):
    if isinstance(v, (int, float)):
        r = round(v)
        return ("-" if r < 0 else "") + "%03d" % abs(r)
    return "" if v is None else str(v)


def time_field(v, two_digit_hours):
    s = "" if v is None else str(v)
    m = TIME.match(s)
    if not m or int(m.group(1)) >= 24 or int(m.group(2)) >= 60 or int(m.group(3)) >= 60:
        return s
    if two_digit_hours:
        return s if len(s) == 8 else "0" + s
    return s[1:] if len(s) == 8 and s[0] == "0" else s


def main():
    path = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) > 2 else "timesum"
    gap = "  "
    start = time.process_time()
    db = sqlite3.connect(path)
    rows = []
    for r in db.execute("select * from %s order by ID_auto" % table):
        fields = [number_field(r[0]), time_field(r[1], True), time_field(r[2], True),
                  time_field(r[3], False), time_field(r[4], False), "" if r[5] is None else str(r[5])]
        rows.append((gap.join(fields), fields + [str(r[6])]))
    db.close()
    print("%.1f %d" % ((time.process_time() - start) * 1000, len(rows)))


main()
