#include "routines/taxpayer/Taxpayer.h"
#include "util/UnitFuncoes.h"

namespace conversor::taxpayer {

namespace {

// A filtered number may still hold a sign in front or the decimal separator
// where the check reads a digit: such a number is as invalid as any other,
// and the audit exists to find exactly these. Letting the check's
// conversion error end the run would leave the rest of the registry
// unchecked.
bool validDocument(const QString& number) {
  try {
    if (number.size() == 11) return ValidaCPF(number);
    if (number.size() == 14) return ValidaCNPJ(number);
  } catch (const ConversionError&) {
  }
  return false;
}

}  // namespace

StepWork auditDocumentNumber() {
  return [](RunScope& run) {
    const QString number = Trim(SomenteNumeros(run.field(u"CNPJ_CNT"), run.decimalSeparator()));
    run.setRowKey(run.field(u"COD_CNT"));
    if (validDocument(number)) return run.outcome(Outcome::Unchanged, QStringLiteral("documento válido"));
    // The list holds every company's taxpayers, but only company 1 is
    // tagged; a valid number keeps a tag of an earlier run.
    if (run.field(u"COD_EMP_CNT") == u"1") {
      run.outcome(Outcome::Updated, QStringLiteral("documento '%1' inválido: marcado INVALIDO").arg(number));
    } else {
      run.outcome(Outcome::Skipped, QStringLiteral("documento '%1' inválido, da empresa %2: só a empresa 1 é marcada")
                                        .arg(number, run.field(u"COD_EMP_CNT")));
    }
    run.db.execute(QStringLiteral("update GR_CONTRIBUINTES set LOGIN_ALT_CNT = 'INVALIDO' "
                                  "where COD_EMP_CNT = 1 and COD_CNT = ?"),
                   {run.field(u"COD_CNT")});
  };
}

}  // namespace conversor::taxpayer
