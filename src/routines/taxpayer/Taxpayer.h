#pragma once

#include "routines/Routine.h"

namespace conversor::taxpayer {

// The taxpayer document import: the number of column A, padded with zeros to
// `width`, goes to every taxpayer of company 1 whose name is in `nameColumn`.
StepWork importDocumentNumbers(int width, QString nameColumn);

}  // namespace conversor::taxpayer
