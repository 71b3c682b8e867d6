#include "db/Reads.h"
#include "routines/taxpayer/Taxpayer.h"

namespace conversor::taxpayer {

namespace {

// An origin counts as open at the cut-off (4 January 2013) when one of its
// instalments, by its situation and the date that situation hangs on, was
// still owed that day. The aggregate is never read: only whether a row
// comes back.
const QString kOpenAtCutOff = QStringLiteral(
    "SELECT COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, NGUIA_PAR, "
    "SUM(COALESCE(LVALOR_FRC, 0) - COALESCE(LISENTO_FRC, 0)) AS VALOR "
    "FROM FI_PARCELA "
    "INNER JOIN FI_RECEITAS ON (COD_EMP_PAR = COD_EMP_FRC AND COD_DIV_PAR = COD_DIV_FRC AND TP_PAR = TP_PAR_FRC "
    "AND PARCELA_PAR = PARCELA_PAR_FRC) "
    "INNER JOIN FI_DIVIDA ON (COD_EMP_PAR = COD_EMP_DIV AND COD_DIV_PAR = COD_DIV) "
    "INNER JOIN GR_RECEITA ON (COD_EMP_REC = COD_EMP_PAR AND COD_REC = COD_REC_FRC) "
    "WHERE COD_EMP_PAR = 1 AND CODORIGEM_FRC = ? "
    "AND ((SITUACAO_PAR >= 1 AND SITUACAO_PAR <= 3) "
    "OR (SITUACAO_PAR = 5 AND DATAPARCE_PAR > '04.01.2013') "
    "OR (SITUACAO_PAR >= 6 AND SITUACAO_PAR <= 8 AND DATAMOVIM_PAR > '04.01.2013') "
    "OR ((SITUACAO_PAR = 4 OR SITUACAO_PAR >= 9) AND DATACANCELA_PAR > '04.01.2013')) "
    "AND ((PARCE_PAR = 'S' AND COALESCE(DATAGERACAO_PAR, DATAVENCI) <= '04.01.2013') "
    "OR (PARCE_PAR = 'N' AND COALESCE(DATAGERACAO_PAR, DATAVENCI) <= '04.01.2013' AND DATAINSCRI_PAR <= '04.01.2013')) "
    "AND SITUACAO_PAR <> 26 "
    "AND ((SITUACAO_PAR <> 45) OR (SITUACAO_PAR = 45 AND DATAPARCE_PAR>='04.01.2013')) "
    "AND SITUACAO_FRC IN (2, 3) "
    "GROUP BY 1, 2, 3, 4, 5");

}  // namespace

StepWork reportDebtWithoutOpenInstalment() {
  return [](RunScope& run) {
    // The origin is an integer column, so an empty text is a null origin.
    // Bound as text it would be a conversion error that ends the check;
    // bound as null it matches no instalment, and the debt is reported like
    // any other whose origin has none open.
    const QString origin = run.field(u"CODORIGEM_FRC");
    const db::Param bound = origin.isEmpty() ? db::Param(nullptr) : db::Param(origin);
    if (!db::hasRow(run.db, kOpenAtCutOff, {bound})) run.ui.showMessage(run.field(u"COD_DIV_PAR"));
  };
}

}  // namespace conversor::taxpayer
