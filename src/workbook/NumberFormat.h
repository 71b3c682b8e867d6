#pragma once

#include <QString>

#include "workbook/Workbook.h"

namespace conversor {

// The style in which a number format shows a number, from the format's
// built-in id (as the .xls XF record or the .xlsx numFmtId gives it) and its
// format code (empty when the format is a built-in one without a stored code).
// A code given for a built-in id wins over the id.
NumberStyle numberStyleOf(int builtinId, const QString& formatCode);

}  // namespace conversor
