#!/usr/bin/env python3
"""Makes a test workbook with Debian's own libraries: .xlsx with openpyxl,
.xls with xlwt. Reads a JSON description from standard input:
{"path": ..., "sheets": [{"name": ..., "cells": [[row, column, value(, format)], ...],
                           "fill": [count, length]}]}
with rows and columns from 0, values texts or numbers, and a number format
for the cell when a fourth item gives one; "fill" (optional)
puts one text of `length` letters in the first `count` cells of column A,
stored once and shown by every one of them; "grid" (optional, .xls only):
[rows, columns] fills that many rows from the second on with numbers in
every column."""
import json
import sys



def write_filled_xlsx(path, sheets):
    """A package made by hand: openpyxl cuts a cell's text at 32767
    characters and writes it inline, where a workbook may share one text of
    any length among its cells."""
    import zipfile
    from xml.sax.saxutils import escape

    ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("_rels/.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="r1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        names = "".join(f'<sheet name="{escape(s["name"])}" sheetId="{i + 1}" r:id="s{i + 1}"/>' for i, s in enumerate(sheets))
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{ns}" xmlns:r="{rel}"><sheets>{names}</sheets></workbook>')
        rels = "".join(f'<Relationship Id="s{i + 1}" Type="{rel}/worksheet" Target="worksheets/sheet{i + 1}.xml"/>' for i in range(len(sheets)))
        rels += f'<Relationship Id="ss" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/>'
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{pkg}">{rels}</Relationships>')
        z.writestr("xl/sharedStrings.xml", f'<sst xmlns="{ns}"><si><t>' + "x" * max([s.get("fill", [0, 0])[1] for s in sheets]) + "</t></si></sst>")
        for i, s in enumerate(sheets):
            count = s.get("fill", [0, 0])[0]
            rows = "".join(f'<row r="{r + 1}"><c r="A{r + 1}" t="s"><v>0</v></c></row>' for r in range(count))
            z.writestr(f"xl/worksheets/sheet{i + 1}.xml", f'<worksheet xmlns="{ns}"><sheetData>{rows}</sheetData></worksheet>')


spec = json.load(sys.stdin)
path = spec["path"]
if path.lower().endswith(".xlsx") and any("fill" in s for s in spec["sheets"]):
    write_filled_xlsx(path, spec["sheets"])
elif path.lower().endswith(".xlsx"):
    import openpyxl

    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for s in spec["sheets"]:
        ws = wb.create_sheet(s["name"])
        for r, c, v, *fmt in s["cells"]:
            cell = ws.cell(row=r + 1, column=c + 1, value=v)
            if fmt:
                cell.number_format = fmt[0]
        if "fill" in s:
            count, length = s["fill"]
            text = "x" * length
            for r in range(count):
                ws.cell(row=r + 1, column=1, value=text)
    wb.save(path)
elif path.lower().endswith(".xls"):
    import xlwt

    wb = xlwt.Workbook(encoding="utf-8")
    for s in spec["sheets"]:
        ws = wb.add_sheet(s["name"])
        for r, c, v, *fmt in s["cells"]:
            if fmt:
                ws.write(r, c, v, xlwt.easyxf(num_format_str=fmt[0]))
            else:
                ws.write(r, c, v)
        if "fill" in s:
            count, length = s["fill"]
            text = "x" * length
            for r in range(count):
                ws.write(r, 0, text)
        if "grid" in s:
            rows, columns = s["grid"]
            for r in range(1, rows + 1):
                row = ws.row(r)
                for c in range(columns):
                    row.set_cell_number(c, r * 1000 + c + 0.5)
                if r % 1000 == 0:
                    ws.flush_row_data()
    wb.save(path)
else:
    sys.exit("unknown workbook type: " + path)
