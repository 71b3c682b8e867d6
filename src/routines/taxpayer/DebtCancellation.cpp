#include "db/Reads.h"
#include "routines/taxpayer/Taxpayer.h"

namespace conversor::taxpayer {

StepWork markDebtsForCancellation() {
  return [](RunScope& run) {
    // The registration code is the debts' own as written: no zeros are
    // added, so a code the workbook shortened matches nothing.
    const QString code = run.cell(u"A");
    run.showKey(code);
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("cadastro vazio"));
    // Counted first: the update does not say whether it reached any debt.
    const QStringList found =
        db::firstTexts(run.db,
                       QStringLiteral("select count(*) as qtd, sum(iif(LOGIN_ALT_DIV = 'CANCELAR', 1, 0)) as marcadas "
                                      "from FI_DIVIDA where COD_EMP_DIV = 1 and COD_MOD_DIV = 1 and COD_CAD_DIV = ?"),
                       {code}, {u"qtd", u"marcadas"})
            .value_or(QStringList{QStringLiteral("0"), QStringLiteral("0")});
    run.db.execute(QStringLiteral("update FI_DIVIDA set LOGIN_ALT_DIV = 'CANCELAR' "
                                  "where COD_EMP_DIV = 1 and COD_MOD_DIV = 1 and COD_CAD_DIV = ?"),
                   {code});
    const qint64 debts = found[0].toLongLong();
    if (debts == 0) return run.outcome(Outcome::NotFound, QStringLiteral("nenhuma dívida do módulo 1"));
    if (found[1].toLongLong() == debts)
      return run.outcome(Outcome::Unchanged, QStringLiteral("%1 dívida(s) já marcada(s) CANCELAR").arg(debts));
    run.outcome(Outcome::Updated, QStringLiteral("%1 dívida(s) marcada(s) CANCELAR").arg(debts));
  };
}

}  // namespace conversor::taxpayer
