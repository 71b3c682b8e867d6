#include "db/Journal.h"
#include "db/Reads.h"
#include "routines/reference/Reference.h"
#include "util/UnitFuncoes.h"

namespace conversor::reference {

namespace {

constexpr int kLastReloadRow = 29999;

// A table that the workbook rebuilds whole: emptied once the workbook is
// open, filled row by row, all in one transaction, so that a run that stops
// early never leaves the register with half a table.
Routine reload(std::string_view name, std::string_view description, QStringView lastColumn, QString table,
               StepWork row) {
  const db::Write emptying = db::Write::remove(std::move(table), {});
  return Routine{.name = name,
                 .description = description,
                 .lastRow = kLastReloadRow,
                 .lastColumn = lastColumn,
                 .start = [emptying](RunScope& run) { db::write(run.db, emptying, {}); },
                 .row = std::move(row),
                 .transactions = Transactions::WholeRun};
}

// An activity code that is not yet registered, with its description; one
// already there keeps the description it has. Returns whether it was added.
bool addActivityCode(RunScope& run, const QString& code, const QString& description) {
  if (db::hasRow(run.db, QStringLiteral("select COD_CNA from LI_CNAE where COD_EMP_CNA = 1 and COD_CNA = ?"),
                 {code}))
    return false;
  static const db::Write kInsert = db::Write::insert(QStringLiteral("LI_CNAE"),
                                                     {{QStringLiteral("COD_EMP_CNA"), QStringLiteral("1")},
                                                      {QStringLiteral("COD_CNA"), QStringLiteral(":CODE")},
                                                      {QStringLiteral("DESCRICAO_CNA"), QStringLiteral(":DESCRIPTION")},
                                                      {QStringLiteral("TITULO_CNA"), QStringLiteral("'N'")}});
  db::write(run.db, kInsert, {{QStringLiteral("CODE"), code}, {QStringLiteral("DESCRIPTION"), description}});
  return true;
}

}  // namespace

Routine activityCodes() {
  return reload("cnae", "Reloads the activity codes (F) with their descriptions (G), in one transaction", u"G", QStringLiteral("LI_CNAE"), [](RunScope& run) {
    const QString printed = run.cell(u"F");
    run.setRowKey(printed);
    if (printed.isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("código vazio"));
    // The classification repeats its heading within the list.
    if (printed == u"Subclasse") return run.outcome(Outcome::Skipped, QStringLiteral("cabeçalho repetido"));
    const QString code = SomenteNumeros(printed, run.decimalSeparator());
    const QString text = run.cell(u"G");
    if (addActivityCode(run, code, text)) {
      run.outcome(Outcome::Created, QStringLiteral("código %1").arg(code));
    } else {
      run.outcome(Outcome::Unchanged, QStringLiteral("código %1 já carregado por uma linha anterior").arg(code));
    }
  });
}

Routine activityServiceLinks() {
  return reload("cnaexservicos",
                "Reloads the links of activity codes (A) to service items (C); adds missing codes (description B), "
                "in one transaction", u"C", QStringLiteral("LI_CNAE_ATIVDESDO"), [](RunScope& run) {
    run.setRowKey(run.cell(u"A"));
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("código vazio"));
    const QString code = SomenteNumeros(run.cell(u"A"), run.decimalSeparator());
    // The service item is printed "gg.ii": its characters are taken by
    // position, so a shortened "1.05" keeps the point in its group.
    const QString group = ZerosAEsquerda(6, run.cell(u"C").mid(0, 2));
    const QString item = ZerosAEsquerda(7, run.cell(u"C").mid(3, 2));
    const QString text = run.cell(u"B");
    const bool codeAdded = addActivityCode(run, code, text);
    const QString link = QStringLiteral("código %1 → item %2.%3").arg(code, group, item);
    if (db::hasRow(run.db,
                   QStringLiteral("select COD_CNA_CAT from LI_CNAE_ATIVDESDO where COD_EMP_CAT = 1 and "
                                  "COD_CNA_CAT = ? and COD_ATV_CAT = ? and COD_ATD_CAT = ?"),
                   {code, group, item}))
      return run.outcome(Outcome::Unchanged, link + QStringLiteral(" já carregado por uma linha anterior"));
    static const db::Write kInsert = db::Write::insert(QStringLiteral("LI_CNAE_ATIVDESDO"),
                                                       {{QStringLiteral("COD_EMP_CAT"), QStringLiteral("1")},
                                                        {QStringLiteral("COD_CNA_CAT"), QStringLiteral(":CODE")},
                                                        {QStringLiteral("COD_ATV_CAT"), QStringLiteral(":GROUP_")},
                                                        {QStringLiteral("COD_ATD_CAT"), QStringLiteral(":ITEM")}});
    db::write(run.db, kInsert,
              {{QStringLiteral("CODE"), code}, {QStringLiteral("GROUP_"), group}, {QStringLiteral("ITEM"), item}});
    run.outcome(Outcome::Created, codeAdded ? link + QStringLiteral("; código criado") : link);
  });
}

namespace {

StepWork linkBusinessToProperty() {
  return [](RunScope& run) {
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("empresa vazia"));
    const QString property = ZerosAEsquerda(9, run.cell(u"E"));
    const QString business = ZerosAEsquerda(9, run.cell(u"A"));
    run.setRowKey(business);
    // The business's current property is read, for the report, from the
    // rows the update reaches: one condition for both.
    static const QString kBusiness = QStringLiteral("COD_EMP_MBL = 1 and COD_MBL = :BUSINESS");
    static const db::Write kUpdate =
        db::Write::update(QStringLiteral("LI_MOBIL"), {{QStringLiteral("COD_IPT_MBL"), QStringLiteral(":PROPERTY")}}, kBusiness);
    static const db::NamedStatement kBefore(QStringLiteral("select COD_IPT_MBL from LI_MOBIL where ") + kBusiness);
    const db::NamedParams values{{QStringLiteral("PROPERTY"), property}, {QStringLiteral("BUSINESS"), business}};
    // A business that is not registered changes nothing and is not listed;
    // the report names it. Read first, as the update does not say.
    const std::optional<QString> before = db::firstText(run.db, kBefore, values, u"COD_IPT_MBL");
    db::write(run.db, kUpdate, values);
    if (!before) return run.outcome(Outcome::NotFound, QStringLiteral("empresa não cadastrada"));
    if (*before == property)
      return run.outcome(Outcome::Unchanged, QStringLiteral("já no imóvel %1").arg(property));
    run.outcome(Outcome::Updated, QStringLiteral("imóvel %1 → %2")
                                      .arg(before->isEmpty() ? QStringLiteral("(nenhum)") : *before, property));
  };
}

}  // namespace

Routine businessProperties() {
  return {.name = "selvana",
          .description = "Sets the property (E, width 9) of each business of the register (A, width 9)",
          .lastRow = 1499,
          .lastColumn = u"E",
          .row = linkBusinessToProperty()};
}

}  // namespace conversor::reference
