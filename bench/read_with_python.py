#!/usr/bin/python3
"""Reads every cell of each workbook given, with xlrd (.xls) or openpyxl in
read-only mode (.xlsx), as a Python user would, and prints one line per file:

    READER<TAB>FILE<TAB>CELLS<TAB>BEST_SECONDS<TAB>MEDIAN_SECONDS<TAB>FIRST_SECONDS

    read_with_python.py REPEATS FILE...

Each run opens the file anew and touches every cell's value (no conversion to
text: that is left to the reader's caller). The modules are imported before
the clock starts.
"""
import os
import statistics
import sys
import time

import openpyxl
import xlrd


def read_xls(path):
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    n = 0
    for r in range(sheet.nrows):
        for value in sheet.row_values(r):
            n += 1
    return n


def read_xlsx(path):
    book = openpyxl.load_workbook(path, read_only=True, data_only=True)
    sheet = book.worksheets[0]
    n = 0
    for row in sheet.iter_rows(values_only=True):
        for value in row:
            n += 1
    book.close()
    return n


repeats = int(sys.argv[1])
for path in sys.argv[2:]:
    xlsx = path.lower().endswith('.xlsx')
    read = read_xlsx if xlsx else read_xls
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        cells = read(path)
        times.append(time.perf_counter() - start)
    print('%s\t%s\t%d\t%.6f\t%.6f\t%.6f' % ('openpyxl read-only' if xlsx else 'xlrd', os.path.basename(path), cells,
                                           min(times), statistics.median(times), times[0]))
