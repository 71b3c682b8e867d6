#include "routines/Reach.h"
#include "routines/taxpayer/Taxpayer.h"
#include "util/UnitFuncoes.h"

namespace conversor::taxpayer {

namespace {

// Every taxpayer is of company 1: compared through "+ 0", which no index
// serves, the company keeps the engine on the index of the name even where
// stale statistics would have it combine the key that leads with the
// company (the whole table) with it.
const CountedUpdate& documentUpdate() {
  static const CountedUpdate update(u"GR_CONTRIBUINTES", {{QStringLiteral("CNPJ_CNT"), QStringLiteral(":DOCUMENT")}},
                                    u"COD_EMP_CNT + 0 = 1 and NOME_CNT = :NAME");
  return update;
}

// The number of column A, padded with zeros to `width`, goes to every
// taxpayer of company 1 whose name is in `nameColumn`.
StepWork importDocumentNumbers(int width, QString nameColumn) {
  return [width, nameColumn](RunScope& run) {
    // The number is stored as padded, neither filtered to digits nor
    // validated: the audit routine checks the digits later.
    const QString number = ZerosAEsquerda(width, run.cell(u"A"));
    const QString name = run.cell(nameColumn);
    run.setRowKey(name);
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("documento vazio"));
    const CountedUpdate& kUpdate = documentUpdate();
    const std::optional<Reach> reach = kUpdate.run(run, {{QStringLiteral("DOCUMENT"), number}, {QStringLiteral("NAME"), name}});
    reportReach(run, reach, QStringLiteral("nenhum contribuinte com este nome"),
                QStringLiteral("documento %1 já gravado").arg(number),
                QStringLiteral("documento %1 gravado em %2 contribuinte(s)").arg(number).arg(reach ? reach->rows : 0));
  };
}

}  // namespace

QStringList documentImportStatements() {
  return {documentUpdate().update().plain().sql(), documentUpdate().count().sql()};
}

Routine individualDocumentImport() {
  return {.name = "IncluiCPFCNPJCorvelo",
          .description = "Stores 11-digit taxpayer document numbers (A), found by taxpayer name (B)",
          .lastRow = 1522,
          .lastColumn = u"B",
          .row = importDocumentNumbers(11, QStringLiteral("B"))};
}

Routine companyDocumentImport() {
  return {.name = "IncluiCPFCNPJCorvelo1",
          .description = "Stores 14-digit taxpayer document numbers (A), found by taxpayer name (C)",
          .lastRow = 99,
          .lastColumn = u"C",
          .row = importDocumentNumbers(14, QStringLiteral("C"))};
}

}  // namespace conversor::taxpayer
