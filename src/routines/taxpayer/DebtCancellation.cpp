#include "routines/taxpayer/Taxpayer.h"

namespace conversor::taxpayer {

StepWork markDebtsForCancellation() {
  return [](RunScope& run) {
    // The registration code is the debts' own as written: no zeros are
    // added, so a code the workbook shortened matches nothing.
    const QString code = run.cell(u"A");
    run.showKey(code);
    if (run.cell(u"A").isEmpty()) return;
    run.db.execute(QStringLiteral("update FI_DIVIDA set LOGIN_ALT_DIV = 'CANCELAR' "
                                  "where COD_EMP_DIV = 1 and COD_MOD_DIV = 1 and COD_CAD_DIV = ?"),
                   {code});
  };
}

}  // namespace conversor::taxpayer
