# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a table the program wrote with Python's own readers and prints it as JSON, so a
window test checks the file as another program sees it, not through the program's code.

    readback_tables.py text FILE       a tab table (csv module, tab delimiter)
    readback_tables.py csv FILE        a spreadsheet table (csv module, UTF-8)
    readback_tables.py xlsx FILE       every sheet of a workbook (zipfile and the XML parser)

Prints {"sheets": {name: [[cell, ...], ...]}}: text cells as strings, numbers as numbers,
an empty workbook cell as null."""
import csv
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}


def column(ref):
    n = 0
    for ch in re.match(r"[A-Z]+", ref).group(0):
        n = n * 26 + ord(ch) - 64
    return n - 1


def workbook(path):
    book = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter(f"{{{NS['m']}}}t")))
    rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))}
    sheets = {}
    for s in ET.fromstring(book.read("xl/workbook.xml")).find("m:sheets", NS):
        target = rels[s.get(f"{{{NS['r']}}}id")].lstrip("/")
        rows = {}
        for row in ET.fromstring(book.read(target if target.startswith("xl/") else "xl/" + target)).iter(
                f"{{{NS['m']}}}row"):
            out = rows.setdefault(int(row.get("r")) - 1, {})
            for c in row.findall("m:c", NS):
                kind, v = c.get("t"), c.find("m:v", NS)
                if kind == "inlineStr":
                    value = "".join(t.text or "" for t in c.iter(f"{{{NS['m']}}}t"))
                elif kind == "s":
                    value = shared[int(v.text)]
                elif kind == "str":
                    value = v.text or ""
                else:
                    value = float(v.text) if v is not None else None
                out[column(c.get("r"))] = value
        sheets[s.get("name")] = [[rows.get(i, {}).get(c) for c in range(max(rows.get(i, {0: 0})) + 1)]
                                 for i in range(max(rows) + 1)] if rows else []
    return sheets


kind, path = sys.argv[1], sys.argv[2]
if kind == "xlsx":
    sheets = workbook(path)
else:
    with open(path, newline="", encoding="utf-8") as f:
        sheets = {"table": list(csv.reader(f, delimiter="\t" if kind == "text" else ","))}
json.dump({"sheets": sheets}, sys.stdout)
