#pragma once

#include <string_view>

#include "routines/Routine.h"

namespace conversor::taxpayer {

// The taxpayer document import (IncluiCPFCNPJCorvelo: 11 digits, name in B;
// IncluiCPFCNPJCorvelo1: 14 digits, name in C): the number of column A,
// padded with zeros, goes to every taxpayer of company 1 of that name.
Routine individualDocumentImport();
Routine companyDocumentImport();
// Their update by the name and the count of what it reaches, as sent.
QStringList documentImportStatements();

// The court-case status update (Corvelo), one row of the court-case
// workbook (case number A, situation H, taxpayer name D, year K, notes G and
// I). A case that finds no process adds the line name + case + the new
// situation's description to the list and sets the count to the list's
// length; a blank row (all six cells empty) does nothing.
Routine courtCases();
// Its statements that find a process by the case number or by the
// taxpayer's name, as sent: the engine must find the process by the index
// of that column, not by the key that leads with the company, whatever its
// statistics say.
QStringList courtCaseLookups();

// The document audit (VerificaContribuintes), one item of the taxpayer list
// (fields COD_CNT and CNPJ_CNT): a number that is neither a valid
// individual (11 digits) nor a valid company (14 digits) number tags the
// taxpayer of company 1 with that code "INVALIDO".
Routine documentAudit();

// The debt check (VerificaDiferenca), one group of its outer list (fields
// COD_DIV_PAR and CODORIGEM_FRC): shows the debt code in a message when no
// instalment of the group's origin was open at the cut-off date. Writes
// nothing.
Routine debtBalanceCheck();
// The debt check's outer list: the groups of instalments, one item each,
// and the work of one of them.
std::string_view debtGroupsSql();
StepWork reportDebtWithoutOpenInstalment();
// The search of one group's origin (one input, the origin), as sent.
QString debtSearchSql();
// The same debt codes as the outer list walked with the search per group,
// in the same order and as often, from one statement (field COD_DIV_PAR);
// reportDebt() shows each.
std::string_view debtsWithoutOpenInstalmentSql();
StepWork reportDebt();

// The cancellation marking (RecadastramentoZimbauva), one workbook row: the
// debts of module 1 of the registration in column A, as trimmed, are marked
// "CANCELAR".
Routine debtCancellation();

}  // namespace conversor::taxpayer
