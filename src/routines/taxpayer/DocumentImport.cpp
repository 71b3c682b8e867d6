#include "routines/taxpayer/Taxpayer.h"
#include "util/UnitFuncoes.h"

namespace conversor::taxpayer {

StepWork importDocumentNumbers(int width, QString nameColumn) {
  return [width, nameColumn](RunScope& run) {
    // The number is stored as padded, neither filtered to digits nor
    // validated: the audit routine checks the digits later.
    const QString number = ZerosAEsquerda(width, run.cell(u"A"));
    const QString name = run.cell(nameColumn);
    if (run.cell(u"A").isEmpty()) return;
    run.db.execute(QStringLiteral("update GR_CONTRIBUINTES set CNPJ_CNT = ? where COD_EMP_CNT = 1 and NOME_CNT = ?"),
                   {number, name});
  };
}

}  // namespace conversor::taxpayer
