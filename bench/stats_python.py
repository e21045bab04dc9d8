"""Reads the recorded runs of a testData.db as the statistics page lists
them (in the key's order), formats each row's text in the page's forms and
keeps what a list of the runs holds: each row's text and its key. Prints
the processor time and the wall time of the reading and formatting in
milliseconds, and the rows read. The statistics benchmark runs it beside
the page on the same file, just after the page read it:
python3 bench/stats_python.py testData.db [table]"""
import gc
import sqlite3
import sys
import time

def number_field(v):
    if isinstance(v, (int, float)):
        r = round(v)
        return ("-" if r < 0 else "") + "%03d" % abs(r)
    return "" if v is None else str(v)


def time_field(v, two_digit_hours):
    s = "" if v is None else str(v)
    n = len(s)
    # "h:mm:ss" or "hh:mm:ss" below 24 hours; anything else shows as stored
    if (n != 7 and n != 8) or s[n - 3] != ":" or s[n - 6] != ":":
        return s
    h, m, sec = s[:n - 6], s[n - 5:n - 3], s[n - 2:]
    if not (h.isdigit() and m.isdigit() and sec.isdigit()) or int(h) >= 24 or m >= "60" or sec >= "60":
        return s
    if two_digit_hours:
        return s if n == 8 else "0" + s
    return s[1:] if n == 8 and s[0] == "0" else s


def main():
    path = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) > 2 else "timesum"
    gap = "  "
    # A million rows kept alive would have the cycle collector walk them
    # again and again: off, as a bulk load in Python is written.
    gc.disable()
    start = time.process_time()
    wall = time.perf_counter()
    db = sqlite3.connect(path)
    texts = []
    keys = []
    for r in db.execute("select * from %s order by ID_auto" % table):
        fields = [number_field(r[0]), time_field(r[1], True), time_field(r[2], True),
                  time_field(r[3], False), time_field(r[4], False), "" if r[5] is None else str(r[5])]
        texts.append(gap.join(fields))
        keys.append(str(r[6]))
    db.close()
    print("%.1f %.1f %d" % ((time.process_time() - start) * 1000, (time.perf_counter() - wall) * 1000, len(texts)))


main()
