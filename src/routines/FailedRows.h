#pragma once

// The workbook rows a run could not use, as a workbook of their own: the
// operator mends it and runs the routine on it as the workbook.

#include <QString>
#include <span>

#include "routines/Outcome.h"

namespace conversor {

struct Routine;

// What a run reads its rows from, taken as the run begins: the failed rows
// are copied from the file later, and only while it holds what the run read.
struct FailedRowsSource {
  QString workbookPath;
  // workbookHash() of the file as the run began.
  QString workbookHash;
  int firstRow = 2;
  // The index of the last column the routine reads (Routine::lastColumn);
  // -1: none named.
  int lastColumnRead = -1;
};

// The source of a run of `routine` on `workbookPath`, with the workbook's
// hash now: to be taken before the run reads the workbook.
FailedRowsSource failedRowsSource(const Routine& routine, const QString& workbookPath);

// Writes the rows of `outcomes` that failed or were refused, from the
// source's workbook: the rows above `firstRow` (its headings) as they are,
// then each such row's cells as read, in their own columns, one after the
// other from `firstRow` on, with a column "Motivo" holding the outcome's
// detail after both the sheet's last used column and the last column the
// routine reads. A sheet that uses the last column a workbook has gets the
// reasons on a second sheet, "Motivo", on the same rows. Each cell reads
// back through the workbook readers as the source's did (a number that is
// not finite as the text the source showed). Returns how many rows it
// wrote. Throws Error naming `path` when the workbook changed since the
// run began, cannot be read, or the file cannot be written.
int saveFailedRows(const FailedRowsSource& source, std::span<const RowOutcome> outcomes, const QString& path);

// Whether `path` names a workbook saveFailedRows() writes (.xlsx).
bool failedRowsFormat(const QString& path);

}  // namespace conversor
