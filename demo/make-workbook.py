#!/usr/bin/python3
"""Writes the demo's sample workbook: company document numbers in column A,
taxpayer names in column C, as the build's routine reads them (rows 2 on)."""
import sys
import xlwt

rows = [
    # document number as the town hall typed it, a note, the name
    ("Documento", "Observação", "Nome"),
    (12345678000195, "", "Padaria São João Ltda"),
    ("04.252.011/0001-10", "formatted", "Mercado Central"),
    (191, "leading zeros dropped by the spreadsheet", "Cooperativa Agrícola de Corvelo"),
    ("", "no number: skipped", "Oficina Boa Vista"),
    (98765432000110, "two taxpayers with this name", "Construtora Horizonte"),
]

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Plan1")
for r, (number, note, name) in enumerate(rows):
    sheet.write(r, 0, number)
    sheet.write(r, 1, note)
    sheet.write(r, 2, name)
book.save(sys.argv[1])
