#!/usr/bin/python3
"""Writes the reader benchmark's workbook: ROWS rows by 10 columns of mixed
numbers and texts (a currency and a date column among them).

    make_bench_workbooks.py OUTDIR ROWS

bench.xls is written by xlwt, bench_openpyxl.xlsx by openpyxl (inline
strings, as it always writes them). bench_make_xlsx writes the same values as
bench.xlsx in the spreadsheet application's own layout (shared strings).

Run with Debian's Python (/usr/bin/python3), which has xlwt and openpyxl.
"""
import os
import sys

import openpyxl
import xlwt

out, rows = sys.argv[1], int(sys.argv[2])
CURRENCY = '"R$" #,##0.00'
DATE = 'dd/mm/yyyy'


def row_values(r):
    # Keep in step with bench_make_xlsx.cpp.
    return [r, 'Contribuinte %d' % (r % 997), 'Rua %d, %d' % (r % 311, r), r * 1.25 + 0.37,
            12345678000195.0 + r, 'LOTE-%05d' % r, (r * 7919 % 100003) / 100.0,
            'S' if r % 3 == 0 else 'N', -(r % 1000), 36526.0 + r % 9000]


book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('Plan1')
currency = xlwt.easyxf(num_format_str=CURRENCY)
date = xlwt.easyxf(num_format_str=DATE)
for r in range(1, rows + 1):
    for c, value in enumerate(row_values(r)):
        sheet.write(r - 1, c, value, currency if c == 6 else date if c == 9 else xlwt.Style.default_style)
book.save(os.path.join(out, 'bench.xls'))

book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet('Plan1')
from openpyxl.cell import WriteOnlyCell
for r in range(1, rows + 1):
    cells = []
    for c, value in enumerate(row_values(r)):
        cell = WriteOnlyCell(sheet, value=value)
        if c == 6:
            cell.number_format = CURRENCY
        elif c == 9:
            cell.number_format = DATE
        cells.append(cell)
    sheet.append(cells)
book.save(os.path.join(out, 'bench_openpyxl.xlsx'))
