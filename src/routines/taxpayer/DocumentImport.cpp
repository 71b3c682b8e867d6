#include "routines/Reach.h"
#include "routines/taxpayer/Taxpayer.h"
#include "util/UnitFuncoes.h"

namespace conversor::taxpayer {

StepWork importDocumentNumbers(int width, QString nameColumn) {
  return [width, nameColumn](RunScope& run) {
    // The number is stored as padded, neither filtered to digits nor
    // validated: the audit routine checks the digits later.
    const QString number = ZerosAEsquerda(width, run.cell(u"A"));
    const QString name = run.cell(nameColumn);
    run.setRowKey(name);
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("documento vazio"));
    const std::optional<Reach> reach =
        countReach(run,
                   QStringLiteral("select count(*) as qtd, sum(iif(CNPJ_CNT = ?, 1, 0)) as iguais "
                                  "from GR_CONTRIBUINTES where COD_EMP_CNT = 1 and NOME_CNT = ?"),
                   {number, name});
    run.db.execute(QStringLiteral("update GR_CONTRIBUINTES set CNPJ_CNT = ? where COD_EMP_CNT = 1 and NOME_CNT = ?"),
                   {number, name});
    reportReach(run, reach, QStringLiteral("nenhum contribuinte com este nome"),
                QStringLiteral("documento %1 já gravado").arg(number),
                QStringLiteral("documento %1 gravado em %2 contribuinte(s)").arg(number).arg(reach ? reach->rows : 0));
  };
}

}  // namespace conversor::taxpayer
