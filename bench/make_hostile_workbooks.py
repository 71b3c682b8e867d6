#!/usr/bin/env python3
"""Writes small hostile workbooks whose parts inflate to hundreds of megabytes.

    make_hostile_workbooks.py FOLDER

Each part is written a chunk at a time into its zip entry, so that making
them takes little memory.
"""
import os
import sys
import zipfile

RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
        'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
            '2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                 'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
                 'officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship '
                 'Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
                 'Target="sharedStrings.xml"/></Relationships>')
SHEET_HEAD = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/'
              'spreadsheetml/2006/main"><sheetData>')
SHEET = SHEET_HEAD + '<row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>'
STRINGS_HEAD = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/'
                'spreadsheetml/2006/main">')


def write_streamed(package, name, head, repeat, count, tail):
    """Writes head, `repeat` count times (in chunks), then tail."""
    info = zipfile.ZipInfo(name)
    info.compress_type = zipfile.ZIP_DEFLATED
    with package.open(info, 'w', force_zip64=True) as part:
        part.write(head.encode())
        chunk = repeat * max(1, (1 << 20) // len(repeat))
        per_chunk = len(chunk) // len(repeat)
        left = count
        while left >= per_chunk:
            part.write(chunk.encode())
            left -= per_chunk
        part.write((repeat * left + tail).encode())


def xlsx(path, parts):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as package:
        package.writestr('_rels/.rels', RELS)
        package.writestr('xl/workbook.xml', WORKBOOK)
        package.writestr('xl/_rels/workbook.xml.rels', WORKBOOK_RELS)
        for name, head, repeat, count, tail in parts:
            if repeat is None:
                package.writestr(name, head)
            else:
                write_streamed(package, name, head, repeat, count, tail)


def main():
    folder = sys.argv[1]
    # 40 million shared strings (640 MB inflated).
    xlsx(os.path.join(folder, 'gen-xlsx-shared-strings-40M.xlsx'),
         [('xl/sharedStrings.xml', STRINGS_HEAD, '<si><t>a</t></si>', 40_000_000, '</sst>'),
          ('xl/worksheets/sheet1.xml', SHEET, None, 0, '')])
    # 20,000 shared strings at the length cap (650 MB inflated).
    xlsx(os.path.join(folder, 'gen-xlsx-shared-strings-20000-long.xlsx'),
         [('xl/sharedStrings.xml', STRINGS_HEAD, '<si><t>' + 'a' * 32767 + '</t></si>', 20_000, '</sst>'),
          ('xl/worksheets/sheet1.xml', SHEET, None, 0, '')])
    # One attribute of 150 MB.
    xlsx(os.path.join(folder, 'gen-xlsx-attribute-150MB.xlsx'),
         [('xl/worksheets/sheet1.xml', SHEET_HEAD + '<row r="1"><c r="A1" x="', 'a', 150 << 20,
           '"><v>1</v></c></row></sheetData></worksheet>')])


if __name__ == '__main__':
    main()
