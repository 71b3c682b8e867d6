#pragma once

#include <string_view>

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

// The document audit, one item of the taxpayer list (fields COD_CNT and
// CNPJ_CNT): a number that is neither a valid individual (11 digits) nor a
// valid company (14 digits) number tags the taxpayer of company 1 with that
// code "INVALIDO".
StepWork auditDocumentNumber();

// The debt check's outer list: the groups of instalments, one item each.
std::string_view debtGroupsSql();
// The debt check, one group of the outer list (fields COD_DIV_PAR and
// CODORIGEM_FRC): shows the debt code in a message when no instalment of
// the group's origin was open at the cut-off date. Writes nothing.
StepWork reportDebtWithoutOpenInstalment();
// The same debt codes as the outer list walked with the search per group,
// in the same order and as often, from one statement (field COD_DIV_PAR);
// reportDebt() shows each.
std::string_view debtsWithoutOpenInstalmentSql();
StepWork reportDebt();

// The cancellation marking, one workbook row: the debts of module 1 of the
// registration in column A, as trimmed, are marked "CANCELAR".
StepWork markDebtsForCancellation();

}  // namespace conversor::taxpayer
