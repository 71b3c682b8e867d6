#include <string>

#include "db/Reads.h"
#include "routines/taxpayer/Taxpayer.h"

namespace conversor::taxpayer {

namespace {

// The groups: instalments of guide 99 outside an agreement, once per pair of
// origin codes of their revenue lines in situation 2 or 3. The text is kept
// as the system has always sent it, blanks and all.
constexpr std::string_view kGroups =
    " SELECT COD_EMP_PAR,COD_DIV_PAR,PARCELA_PAR,TP_PAR,CODORIGEM_FRC,CODULTORI_FRC  FROM FI_PARCELA  INNER JOIN "
    "FI_RECEITAS ON (COD_EMP_PAR = COD_EMP_FRC AND COD_DIV_PAR = COD_DIV_FRC AND TP_PAR = TP_PAR_FRC AND PARCELA_PAR = "
    "PARCELA_PAR_FRC)  WHERE cod_emp_par=1 and NGUIA_PAR=99 AND PARCE_PAR='N'    AND SITUACAO_FRC IN (2, 3)  GROUP BY "
    "COD_EMP_PAR,COD_DIV_PAR,PARCELA_PAR,TP_PAR,CODORIGEM_FRC,CODULTORI_FRC ";

// The search of an origin finds its revenue lines by the index on the
// origin. Every row is of company 1, so the revenue lines' index that leads
// with the company matches the whole table; with stale statistics the
// engine would combine the two and read every revenue line for each origin.
// The company is therefore compared as "+ 0" on the revenue lines' side and
// in the condition, which no index serves; the instalment
// is still found by its whole key.
constexpr std::string_view kSearchTables =
    "FROM FI_PARCELA "
    "INNER JOIN FI_RECEITAS ON (COD_EMP_PAR = COD_EMP_FRC + 0 AND COD_DIV_PAR = COD_DIV_FRC AND TP_PAR = TP_PAR_FRC "
    "AND PARCELA_PAR = PARCELA_PAR_FRC) "
    "INNER JOIN FI_DIVIDA ON (COD_EMP_PAR = COD_EMP_DIV AND COD_DIV_PAR = COD_DIV) "
    "INNER JOIN GR_RECEITA ON (COD_EMP_REC = COD_EMP_PAR AND COD_REC = COD_REC_FRC) ";

// An instalment counts as open at the cut-off (4 January 2013) when, by its
// situation and the date that situation hangs on, it was still owed that day.
constexpr std::string_view kOpenAtCutOff =
    "AND ((SITUACAO_PAR >= 1 AND SITUACAO_PAR <= 3) "
    "OR (SITUACAO_PAR = 5 AND DATAPARCE_PAR > '04.01.2013') "
    "OR (SITUACAO_PAR >= 6 AND SITUACAO_PAR <= 8 AND DATAMOVIM_PAR > '04.01.2013') "
    "OR ((SITUACAO_PAR = 4 OR SITUACAO_PAR >= 9) AND DATACANCELA_PAR > '04.01.2013')) "
    "AND ((PARCE_PAR = 'S' AND COALESCE(DATAGERACAO_PAR, DATAVENCI) <= '04.01.2013') "
    "OR (PARCE_PAR = 'N' AND COALESCE(DATAGERACAO_PAR, DATAVENCI) <= '04.01.2013' AND DATAINSCRI_PAR <= '04.01.2013')) "
    "AND SITUACAO_PAR <> 26 "
    "AND ((SITUACAO_PAR <> 45) OR (SITUACAO_PAR = 45 AND DATAPARCE_PAR>='04.01.2013')) "
    "AND SITUACAO_FRC IN (2, 3) ";

// The search of one origin. Its aggregate is never read: only whether a row
// comes back.
const QString& searchSql() {
  static const QString sql = QString::fromStdString(
      std::string("SELECT COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, NGUIA_PAR, "
                  "SUM(COALESCE(LVALOR_FRC, 0) - COALESCE(LISENTO_FRC, 0)) AS VALOR ") +
      std::string(kSearchTables) + "WHERE COD_EMP_PAR + 0 = 1 AND CODORIGEM_FRC = ? " + std::string(kOpenAtCutOff) +
      "GROUP BY 1, 2, 3, 4, 5");
  return sql;
}

}  // namespace

std::string_view debtGroupsSql() { return kGroups; }
QString debtSearchSql() { return searchSql(); }

// The groups' list with the search as a correlated NOT EXISTS: a null origin
// finds nothing here as it does bound as null. The groups come out in the
// order of their grouping keys, which is the order in which the grouping
// returns them.
std::string_view debtsWithoutOpenInstalmentSql() {
  static const std::string sql =
      "SELECT COD_DIV_PAR FROM (" + std::string(kGroups) + ") O WHERE NOT EXISTS (SELECT 1 " +
      std::string(kSearchTables) + "WHERE COD_EMP_PAR + 0 = 1 AND CODORIGEM_FRC = O.CODORIGEM_FRC " +
      std::string(kOpenAtCutOff) +
      ") ORDER BY O.COD_EMP_PAR, O.COD_DIV_PAR, O.PARCELA_PAR, O.TP_PAR, O.CODORIGEM_FRC, O.CODULTORI_FRC";
  return sql;
}

StepWork reportDebtWithoutOpenInstalment() {
  return [](RunScope& run) {
    // The origin is an integer column, so an empty text is a null origin.
    // Bound as text it would be a conversion error that ends the check;
    // bound as null it matches no instalment, and the debt is reported like
    // any other whose origin has none open.
    const QString origin = run.field(u"CODORIGEM_FRC");
    const db::Param bound = origin.isEmpty() ? db::Param(nullptr) : db::Param(origin);
    run.setRowKey(run.field(u"COD_DIV_PAR"));
    if (db::hasRow(run.db, searchSql(), {bound}))
      return run.outcome(Outcome::Skipped, QStringLiteral("a origem tinha parcela aberta em 04.01.2013"));
    run.ui.showMessage(run.field(u"COD_DIV_PAR"));
    run.outcome(Outcome::Counted, QStringLiteral("nenhuma parcela da origem aberta em 04.01.2013"));
  };
}

StepWork reportDebt() {
  return [](RunScope& run) {
    run.setRowKey(run.field(u"COD_DIV_PAR"));
    run.ui.showMessage(run.field(u"COD_DIV_PAR"));
    run.outcome(Outcome::Counted, QStringLiteral("nenhuma parcela da origem aberta em 04.01.2013"));
  };
}

Routine debtBalanceCheck() {
  return {.name = "VerificaDiferenca",
          .description = "Shows the debts of instalment groups whose origin had no instalment open on 04.01.2013 "
                         "(no workbook, writes nothing)",
          .source = RowSource::Query,
          .query = debtGroupsSql(),
          .queryFields = {QStringLiteral("COD_DIV_PAR"), QStringLiteral("CODORIGEM_FRC")},
          .row = reportDebtWithoutOpenInstalment(),
          .transactions = Transactions::ReadOnlySnapshot,
          .closing = "0"};
}

}  // namespace conversor::taxpayer
