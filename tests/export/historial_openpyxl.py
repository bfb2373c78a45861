"""Reads the history export with openpyxl, an independent reader, against what the test recorded.

usage: historial_openpyxl.py EXPORT.xlsx EXPECTED.json

EXPECTED holds the TSV's header line, the rows of the sends sheet (the TSV's columns, the
service's observations, the audit details) and of the unconfirmed sheet.
A value given as "YYYY-MM-DD" in a date column must be that date; a number in a date-time column
is the day count from 1899-12-30 the program stored (compared to the millisecond); an
unconfirmed send's start is its journal key "YYYY-MM-DDTHH:MM:SS.mmm"; null is an empty cell.
Both sheets must have their header line frozen and an autofilter over what they hold. Every
fault is printed; the exit code is 1 when there is one.
"""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter

EPOCH = datetime.datetime(1899, 12, 30)
faults = []


def check(condition, what):
    if not condition:
        faults.append(what)


def serial(value):
    return (value - EPOCH).total_seconds() / 86400.0


def same(cell, expected, kind):
    value = cell.value
    if expected is None:
        return value is None
    if kind == "date":
        return (isinstance(value, datetime.datetime) and cell.is_date and
                value == datetime.datetime.strptime(expected, "%Y-%m-%d"))
    if kind == "datetime":
        if isinstance(expected, str):
            expected = serial(datetime.datetime.strptime(expected, "%Y-%m-%dT%H:%M:%S.%f"))
        return (isinstance(value, datetime.datetime) and cell.is_date and
                abs(serial(value) - expected) < 0.001 / 86400)
    if kind == "number":
        return isinstance(value, (int, float)) and not cell.is_date and value == expected
    return value == expected


def check_sheet(ws, headers, kinds, rows):
    got = [c.value for c in ws[1]]
    check(got == headers, "%s headers: %r" % (ws.title, got))
    check(ws.freeze_panes == "A2", "%s frozen at %r" % (ws.title, ws.freeze_panes))
    last = get_column_letter(len(headers))
    check(ws.auto_filter.ref == "A1:%s%d" % (last, len(rows) + 1),
          "%s autofilter %r" % (ws.title, ws.auto_filter.ref))
    check(ws.max_row == len(rows) + 1, "%s has %d lines" % (ws.title, ws.max_row))
    for r, row in enumerate(rows):
        for c, expected in enumerate(row):
            cell = ws.cell(row=r + 2, column=c + 1)
            check(same(cell, expected, kinds[c]), "%s %s%d (%s): %r, not %r" % (
                ws.title, get_column_letter(c + 1), r + 2, headers[c], cell.value, expected))


def main(path, expected_path):
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    wb = openpyxl.load_workbook(path)
    check(wb.sheetnames == ["Envíos", "Sin confirmar"], "sheets: %r" % wb.sheetnames)
    check(wb.properties.creator == "Velmora API Anexos", "creator: %r" % wb.properties.creator)
    tsv = expected["tsv_header"].split("\t")
    check_sheet(wb["Envíos"], tsv + ["Observaciones", "Consultado", "Libro",
                                     "Usuario del servicio", "Cuenta del sistema", "Equipo",
                                     "Versión del programa", "Errores aceptados",
                                     "Avisos aceptados", "Regularización", "Regularizado el",
                                     "Regularizado por"],
                ["number", "date", "text", "number", "text", "text", "number", "datetime",
                 "text", "text", "datetime", "text", "text", "text", "text", "text", "number",
                 "number", "text", "datetime", "text"], expected["sends"])
    check_sheet(wb["Sin confirmar"],
                ["Iniciado", "Anexo", "Período", "Tipo", "Versión", "SHA-256 del libro",
                 "ID de operación", "Equipo", "Usuario"],
                ["datetime", "text", "date", "text", "number", "text", "text", "text", "text"],
                expected["unconfirmed"])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
