#include "db/Reads.h"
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
    // The update says nothing of the taxpayers it reached: counted first,
    // so that the report can tell a name that matches nobody.
    const QStringList found = db::firstTexts(run.db,
                                             QStringLiteral("select count(*) as qtd, sum(iif(CNPJ_CNT = ?, 1, 0)) as "
                                                            "iguais from GR_CONTRIBUINTES where COD_EMP_CNT = 1 and "
                                                            "NOME_CNT = ?"),
                                             {number, name}, {u"qtd", u"iguais"})
                                  .value_or(QStringList{QStringLiteral("0"), QStringLiteral("0")});
    run.db.execute(QStringLiteral("update GR_CONTRIBUINTES set CNPJ_CNT = ? where COD_EMP_CNT = 1 and NOME_CNT = ?"),
                   {number, name});
    const qint64 taxpayers = found[0].toLongLong();
    if (taxpayers == 0) return run.outcome(Outcome::NotFound, QStringLiteral("nenhum contribuinte com este nome"));
    if (found[1].toLongLong() == taxpayers)
      return run.outcome(Outcome::Unchanged, QStringLiteral("documento %1 já gravado").arg(number));
    run.outcome(Outcome::Updated, QStringLiteral("documento %1 gravado em %2 contribuinte(s)").arg(number).arg(taxpayers));
  };
}

}  // namespace conversor::taxpayer
