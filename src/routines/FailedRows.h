#pragma once

// The workbook rows a run could not use, as a workbook of their own: the
// operator mends it and runs the routine on it as the workbook.

#include <QString>
#include <span>

#include "routines/Outcome.h"

namespace conversor {

// Writes the rows of `outcomes` that failed or were refused, from the
// workbook at `workbookPath`: the rows above `firstRow` (its headings) as
// they are, then each such row's cells as read, in their own columns, one
// after the other from `firstRow` on, with one column more after the
// sheet's last used one, "Motivo", holding the outcome's detail. Returns
// how many rows it wrote. Throws Error naming `path` when the workbook
// cannot be read or the file cannot be written.
int saveFailedRows(const QString& workbookPath, int firstRow, std::span<const RowOutcome> outcomes,
                   const QString& path);

// Whether `path` names a workbook saveFailedRows() writes (.xlsx).
bool failedRowsFormat(const QString& path);

}  // namespace conversor
