#include "routines/Reach.h"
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

// Only company 1's taxpayers are tagged.
const CountedUpdate& tagInvalid() {
  static const CountedUpdate update(u"GR_CONTRIBUINTES", {{QStringLiteral("LOGIN_ALT_CNT"), QStringLiteral("'INVALIDO'")}},
                                    u"COD_EMP_CNT = 1 and COD_CNT = :CODE");
  return update;
}

const QString kCodeType = QStringLiteral("TYPE OF COLUMN GR_CONTRIBUINTES.COD_CNT");

const KeyedRead& tagReach() {
  static const KeyedRead read = tagInvalid().reachByKey(QStringLiteral("CODE"), kCodeType);
  return read;
}

StepWork auditDocumentNumber() {
  return [](RunScope& run) {
    const QString number = Trim(SomenteNumeros(run.field(u"CNPJ_CNT"), run.decimalSeparator()));
    run.setRowKey(run.key());
    if (validDocument(number)) return run.outcome(Outcome::Unchanged, QStringLiteral("documento válido"));
    // The list holds every company's taxpayers, but only company 1 is
    // tagged: another company's invalid number tags company 1's taxpayer of
    // the same code, if there is one. A valid number keeps a tag of an
    // earlier run.
    const QString& code = run.key();
    const std::optional<Reach> reach = run.read<Reach>(tagReach(), code);
    run.write(tagInvalid().part({{.name = QStringLiteral("CODE"), .type = kCodeType, .value = code}}));
    const QString company = run.field(u"COD_EMP_CNT");
    const QString invalid = company == u"1" ? QStringLiteral("documento '%1' inválido").arg(number)
                                            : QStringLiteral("documento '%1' inválido, da empresa %2").arg(number, company);
    reportReach(run, reach, invalid + QStringLiteral(": nenhum contribuinte da empresa 1 com este código"),
                invalid + QStringLiteral(": já marcado INVALIDO"),
                invalid + (company == u"1" ? QStringLiteral(": marcado INVALIDO")
                                           : QStringLiteral(": marcado INVALIDO o contribuinte da empresa 1 com este código")));
  };
}

}  // namespace

Routine documentAudit() {
  return {.name = "VerificaContribuintes",
          .description = "Tags INVALIDO the taxpayers whose document number fails its check digits (no workbook)",
          .source = RowSource::Query,
          // Every company's taxpayers in the ascending order of code, those of
          // one code in the ascending order of company. No index leads with
          // the code, so the registry is read a slice at a time through its
          // key (company, code): sorted whole, half a million taxpayers take
          // some 45 MB of the engine's memory inside this process.
          .orderedTable = db::OrderedTable{.table = QStringLiteral("GR_CONTRIBUINTES"),
                                           .group = QStringLiteral("COD_EMP_CNT"),
                                           .order = QStringLiteral("COD_CNT"),
                                           .fields = {QStringLiteral("COD_CNT"), QStringLiteral("CNPJ_CNT"),
                                                      QStringLiteral("COD_EMP_CNT")}},
          .row = auditDocumentNumber(),
          .rowWritesOnePart = true,
          // Through a server, the tags of sixteen taxpayers go at once. A
          // window ends before a code it holds already: another company's
          // taxpayer of that code tags the same one.
          .window = {.rows = 16,
                     .read = &tagReach(),
                     .key = [](const RunScope& run) { return RowKey{run.field(u"COD_CNT"), true}; }},
          .closing = ""};
}

}  // namespace conversor::taxpayer
