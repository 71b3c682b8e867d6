#pragma once

#include "routines/Routine.h"

namespace conversor::taxpayer {

// The taxpayer document import: the number of column A, padded with zeros to
// `width`, goes to every taxpayer of company 1 whose name is in `nameColumn`.
StepWork importDocumentNumbers(int width, QString nameColumn);

// The document audit, one item of the taxpayer list (fields COD_CNT and
// CNPJ_CNT): a number that is neither a valid individual (11 digits) nor a
// valid company (14 digits) number tags the taxpayer of company 1 with that
// code "INVALIDO".
StepWork auditDocumentNumber();

// The debt check, one group of the outer list (fields COD_DIV_PAR and
// CODORIGEM_FRC): shows the debt code in a message when no instalment of
// the group's origin was open at the cut-off date. Writes nothing.
StepWork reportDebtWithoutOpenInstalment();

// The cancellation marking, one workbook row: the debts of module 1 of the
// registration in column A, as trimmed, are marked "CANCELAR".
StepWork markDebtsForCancellation();

}  // namespace conversor::taxpayer
