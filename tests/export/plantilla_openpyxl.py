"""Reads an annex template with openpyxl, an independent reader, and fills it with rows.

usage: plantilla_openpyxl.py TEMPLATE.xlsx EXPECTED.json FILLED.xlsx

EXPECTED holds the first sheet's name, the annex's columns as the catalogue gives them (caption,
kind: text, number or date, and the number mask) and the rows to write. What the template must
show follows from the catalogue alone: the header line in its order, bold and frozen; per
column a number format and a data validation by kind (dates, amounts with two decimals, whole
CUITs, text CUITs of 11 digits, text as text); an input message on each header cell; a second
sheet "Instrucciones" with one line per column and how to send the workbook; properties naming
the annex and the program. Every fault found is printed; the exit code is 1 when there is one.
The rows are then written as openpyxl writes values (dates as dates, numbers as numbers, texts
as strings) and the workbook is saved as FILLED.
"""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter

faults = []


def check(condition, what):
    if not condition:
        faults.append(what)


def expected_format(column):
    if column["kind"] == "date":
        return "dd/mm/yyyy"
    if column["kind"] == "number":
        return "#,##0.00" if column["mask"] else "0"
    return "@"


def expected_validation(column):
    cuit = "CUIT" in column["caption"]
    if column["kind"] == "date":
        return "date"
    if column["kind"] == "number":
        return "whole" if cuit else "decimal"
    return "custom" if cuit else None


def main(template, expected_path, filled):
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    columns = expected["columns"]
    wb = openpyxl.load_workbook(template)
    check(wb.sheetnames == [expected["sheet"], "Instrucciones"], "sheets: %r" % wb.sheetnames)
    check(expected["sheet"] in (wb.properties.title or ""), "title: %r" % wb.properties.title)
    check(expected["sheet"] in (wb.properties.subject or ""), "subject: %r" % wb.properties.subject)
    check(wb.properties.creator == "Velmora API Anexos", "creator: %r" % wb.properties.creator)

    ws = wb[expected["sheet"]]
    headers = [c.value for c in ws[1]]
    check(headers == [c["caption"] for c in columns], "headers: %r" % headers)
    check(ws.max_row == 1, "rows below the header: %d" % ws.max_row)
    check(ws.freeze_panes == "A2", "frozen at %r" % ws.freeze_panes)
    validations = {}
    for dv in ws.data_validations.dataValidation:
        for cells in str(dv.sqref).split():
            validations[cells] = dv
    for i, column in enumerate(columns):
        letter = get_column_letter(i + 1)
        name = column["caption"]
        check(ws.cell(row=1, column=i + 1).font.b, "%s: header not bold" % name)
        dimension = ws.column_dimensions[letter]
        check(dimension.number_format == expected_format(column),
              "%s: format %r" % (name, dimension.number_format))
        check((dimension.width or 0) >= len(name), "%s: width %r" % (name, dimension.width))
        header = validations.get(letter + "1")
        check(header is not None and name in (header.prompt or "") and header.showInputMessage,
              "%s: no input message on the header" % name)
        data = validations.get("%s2:%s65536" % (letter, letter))
        kind = expected_validation(column)
        check((data.type if data else None) == kind,
              "%s: validation %r, not %r" % (name, data.type if data else None, kind))
        if kind == "custom":
            check("LEN(%s2)=11" % letter in data.formula1, "%s: formula %r" % (name, data.formula1))

    ins = wb["Instrucciones"]
    lines = list(ins.iter_rows(values_only=True))
    check(lines[0][:5] == ("Columna", "Tipo", "¿Puede quedar vacía?", "Ejemplo",
                           "Qué revisa el programa"), "instructions header: %r" % (lines[0],))
    for i, column in enumerate(columns):
        line = lines[i + 1]
        check(line[0] == column["caption"], "instructions line %d: %r" % (i + 2, line[0]))
        check(all(v not in (None, "") for v in line[1:5]),
              "instructions of %s: empty field %r" % (column["caption"], line))
        if column["kind"] == "date":
            check(isinstance(line[3], datetime.datetime), "example of %s: %r" % (line[0], line[3]))
        elif column["kind"] == "number":
            check(isinstance(line[3], (int, float)), "example of %s: %r" % (line[0], line[3]))
    rest = " ".join(str(v) for line in lines[len(columns) + 1:] for v in line if v)
    check("Enviar Anexo" in rest and "send --annex" in rest, "how to send: %r" % rest)

    for r, row in enumerate(expected["rows"]):
        for c, value in enumerate(row):
            if columns[c]["kind"] == "date":
                value = datetime.datetime.strptime(value, "%Y-%m-%d")
            ws.cell(row=r + 2, column=c + 1, value=value)
    wb.save(filled)

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
