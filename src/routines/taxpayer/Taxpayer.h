#pragma once

#include "routines/Routine.h"

namespace conversor::taxpayer {

// The taxpayer document import: the number of column A, padded with zeros to
// `width`, goes to every taxpayer of company 1 whose name is in `nameColumn`.
StepWork importDocumentNumbers(int width, QString nameColumn);

// The court-case status update, the work of one row of the court-case
// workbook (case number A, situation H, taxpayer name D, year K, notes G and
// I). A case that finds no process adds the line name + case + the new
// situation's description to the list and sets the count to the list's
// length; a blank row (all six cells empty) does nothing.
StepWork updateCourtCases();

}  // namespace conversor::taxpayer
