/*
 * Writes the text CANCELAR into LOGIN_ALT_DIV of the debts whose registration code stands in a
 * workbook row, and reports per row how many it reached; no other column is set here.
 */
#include "routines/Reach.h"
#include "routines/taxpayer/Taxpayer.h"

namespace conversor::taxpayer {

namespace {

StepWork markDebtsForCancellation() {
  return [](RunScope& run) {
    // The registration code is the debts' own as written: no zeros are
    // added, so a code the workbook shortened matches nothing.
    const QString code = run.cell(u"A");
    run.showKey(code);
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("cadastro vazio"));
    // Built once and shared by all rows; only the code varies. The condition does not look at the
    // present LOGIN_ALT_DIV, so debts marked earlier still match.
    static const CountedUpdate kUpdate(u"FI_DIVIDA", {{QStringLiteral("LOGIN_ALT_DIV"), QStringLiteral("'CANCELAR'")}},
                                       u"COD_EMP_DIV = 1 and COD_MOD_DIV = 1 and COD_CAD_DIV = :CODE");
    const std::optional<Reach> reach = kUpdate.run(run, {{QStringLiteral("CODE"), code}});
    // Both count texts below are built before the outcome is chosen, so an absent reach needs a
    // number too: 0.
    const qint64 debts = reach ? reach->rows : 0;
    reportReach(run, reach, QStringLiteral("nenhuma dívida do módulo 1"),
                QStringLiteral("%1 dívida(s) já marcada(s) CANCELAR").arg(debts),
                QStringLiteral("%1 dívida(s) marcada(s) CANCELAR").arg(debts));
  };
}

}  // namespace

Routine debtCancellation() {
  return {.name = "RecadastramentoZimbauva",
          .description = "Marks CANCELAR the module-1 debts of the registrations in A (as written, no zeros added)",
          .lastRow = 699,
          .lastColumn = u"A",
          .row = markDebtsForCancellation()};
}

}  // namespace conversor::taxpayer
