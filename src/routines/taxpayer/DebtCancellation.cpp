#include "routines/Reach.h"
#include "routines/taxpayer/Taxpayer.h"

namespace conversor::taxpayer {

StepWork markDebtsForCancellation() {
  return [](RunScope& run) {
    // The registration code is the debts' own as written: no zeros are
    // added, so a code the workbook shortened matches nothing.
    const QString code = run.cell(u"A");
    run.showKey(code);
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("cadastro vazio"));
    const std::optional<Reach> reach =
        countReach(run,
                   QStringLiteral("select count(*) as qtd, sum(iif(LOGIN_ALT_DIV = 'CANCELAR', 1, 0)) as iguais "
                                  "from FI_DIVIDA where COD_EMP_DIV = 1 and COD_MOD_DIV = 1 and COD_CAD_DIV = ?"),
                   {code});
    run.db.execute(QStringLiteral("update FI_DIVIDA set LOGIN_ALT_DIV = 'CANCELAR' "
                                  "where COD_EMP_DIV = 1 and COD_MOD_DIV = 1 and COD_CAD_DIV = ?"),
                   {code});
    const qint64 debts = reach ? reach->rows : 0;
    reportReach(run, reach, QStringLiteral("nenhuma dívida do módulo 1"),
                QStringLiteral("%1 dívida(s) já marcada(s) CANCELAR").arg(debts),
                QStringLiteral("%1 dívida(s) marcada(s) CANCELAR").arg(debts));
  };
}

}  // namespace conversor::taxpayer
