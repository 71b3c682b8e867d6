#!/usr/bin/python3
"""Writes the reader benchmark's workbook: ROWS rows by 10 columns of mixed
numbers and texts (a currency and a date column among them).

    make_bench_workbooks.py OUTDIR ROWS

bench.xls is written by xlwt, bench_openpyxl.xlsx by openpyxl (inline
strings, as it always writes them). bench_make_xlsx writes the same values as
bench.xlsx in the spreadsheet application's own layout (shared strings).

bench.ods is the same table as LibreOffice lays it out (typed cells with their
displayed text in a paragraph, the rest of the sheet's rows and columns as
repeated empty cells), written here. bench.csv is the same table as a
municipal system exports it: semicolons, the texts quoted, each value written
as the routine reads it from the workbook (decimal comma, dd/mm/yyyy dates),
in Windows-1252 with CRLF line ends.

Run with Debian's Python (/usr/bin/python3), which has xlwt and openpyxl.
"""
import datetime
import os
import sys
import zipfile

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


def date_of(serial):
    return datetime.date(1899, 12, 30) + datetime.timedelta(days=serial)


def number_text(value):
    # As the routine reads a number: 15 significant digits, a decimal comma.
    text = '%.15g' % value
    return text.replace('.', ',')


def escape(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def ods_cell(c, value):
    if isinstance(value, str):
        return '<table:table-cell office:value-type="string" calcext:value-type="string"><text:p>%s</text:p>' \
               '</table:table-cell>' % escape(value)
    if c == 6:
        return ('<table:table-cell table:style-name="ce1" office:value-type="currency" office:currency="BRL" '
                'office:value="%r" calcext:value-type="currency"><text:p>R$ %s</text:p></table:table-cell>'
                % (value, number_text(value)))
    if c == 9:
        day = date_of(value)
        return ('<table:table-cell table:style-name="ce2" office:value-type="date" office:date-value="%s" '
                'calcext:value-type="date"><text:p>%s</text:p></table:table-cell>'
                % (day.isoformat(), day.strftime('%d/%m/%Y')))
    return ('<table:table-cell office:value-type="float" office:value="%r" calcext:value-type="float">'
            '<text:p>%s</text:p></table:table-cell>' % (value, number_text(value)))


NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"')
parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content %s office:version="1.3"><office:body>'
         '<office:spreadsheet><table:table table:name="Plan1"><table:table-column table:number-columns-repeated="10"/>'
         '<table:table-column table:number-columns-repeated="16374"/>' % NS]
for r in range(1, rows + 1):
    parts.append('<table:table-row table:style-name="ro1">%s<table:table-cell table:number-columns-repeated="16374"/>'
                 '</table:table-row>' % ''.join(ods_cell(c, v) for c, v in enumerate(row_values(r))))
parts.append('<table:table-row table:number-rows-repeated="%d"><table:table-cell table:number-columns-repeated="16384"/>'
             '</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>'
             % (1048576 - rows))
with zipfile.ZipFile(os.path.join(out, 'bench.ods'), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet',
               compress_type=zipfile.ZIP_STORED)
    z.writestr('content.xml', ''.join(parts))


def csv_field(c, value):
    if isinstance(value, str):
        return '"%s"' % value.replace('"', '""')
    if c == 9:
        return date_of(value).strftime('%d/%m/%Y')
    return number_text(value)


with open(os.path.join(out, 'bench.csv'), 'w', encoding='cp1252', newline='') as f:
    for r in range(1, rows + 1):
        f.write(';'.join(csv_field(c, v) for c, v in enumerate(row_values(r))) + '\r\n')
