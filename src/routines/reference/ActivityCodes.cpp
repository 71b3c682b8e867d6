#include "db/Reads.h"
#include "routines/reference/Reference.h"
#include "util/UnitFuncoes.h"

namespace conversor::reference {

namespace {

constexpr int kLastReloadRow = 29999;

// A table that the workbook rebuilds whole: emptied once the workbook is
// open, filled row by row, all in one transaction, so that a run that stops
// early never leaves the register with half a table.
Routine reload(std::string_view name, std::string_view description, QString emptying, StepWork row) {
  return Routine{.name = name,
                 .description = description,
                 .lastRow = kLastReloadRow,
                 .start = [emptying](RunScope& run) { run.db.execute(emptying); },
                 .row = std::move(row),
                 .transactions = Transactions::WholeRun};
}

// An activity code that is not yet registered, with its description; one
// already there keeps the description it has.
void addActivityCode(RunScope& run, const QString& code, const QString& description) {
  if (db::hasRow(run.db, QStringLiteral("select COD_CNA from LI_CNAE where COD_EMP_CNA = 1 and COD_CNA = ?"),
                 {code}))
    return;
  run.db.execute(QStringLiteral("insert into LI_CNAE (COD_EMP_CNA, COD_CNA, DESCRICAO_CNA, TITULO_CNA) "
                                "values (1, ?, ?, 'N')"),
                 {code, description});
}

}  // namespace

Routine activityCodes(std::string_view description) {
  return reload("cnae", description, QStringLiteral("delete from LI_CNAE"), [](RunScope& run) {
    const QString printed = run.cell(u"F");
    if (printed.isEmpty()) return;
    // The classification repeats its heading within the list.
    if (printed == u"Subclasse") return;
    const QString code = SomenteNumeros(printed, run.decimalSeparator());
    const QString text = run.cell(u"G");
    addActivityCode(run, code, text);
  });
}

Routine activityServiceLinks(std::string_view description) {
  return reload("cnaexservicos", description, QStringLiteral("delete from LI_CNAE_ATIVDESDO"), [](RunScope& run) {
    if (run.cell(u"A").isEmpty()) return;
    const QString code = SomenteNumeros(run.cell(u"A"), run.decimalSeparator());
    // The service item is printed "gg.ii": its characters are taken by
    // position, so a shortened "1.05" keeps the point in its group.
    const QString group = ZerosAEsquerda(6, run.cell(u"C").mid(0, 2));
    const QString item = ZerosAEsquerda(7, run.cell(u"C").mid(3, 2));
    const QString text = run.cell(u"B");
    addActivityCode(run, code, text);
    if (db::hasRow(run.db,
                   QStringLiteral("select COD_CNA_CAT from LI_CNAE_ATIVDESDO where COD_EMP_CAT = 1 and "
                                  "COD_CNA_CAT = ? and COD_ATV_CAT = ? and COD_ATD_CAT = ?"),
                   {code, group, item}))
      return;
    run.db.execute(QStringLiteral("insert into LI_CNAE_ATIVDESDO (COD_EMP_CAT, COD_CNA_CAT, COD_ATV_CAT, COD_ATD_CAT) "
                                  "values (1, ?, ?, ?)"),
                   {code, group, item});
  });
}

StepWork linkBusinessToProperty() {
  return [](RunScope& run) {
    if (run.cell(u"A").isEmpty()) return;
    const QString property = ZerosAEsquerda(9, run.cell(u"E"));
    const QString business = ZerosAEsquerda(9, run.cell(u"A"));
    // A business that is not registered changes nothing and is not reported.
    run.db.execute(QStringLiteral("update LI_MOBIL set COD_IPT_MBL = ? where COD_EMP_MBL = 1 and COD_MBL = ?"),
                   {property, business});
  };
}

}  // namespace conversor::reference
