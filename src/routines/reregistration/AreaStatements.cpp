#include "routines/reregistration/AreaStatements.h"

#include <QSet>
#include <stdexcept>

#include "util/UnitFuncoes.h"

namespace conversor::reregistration {

namespace sql {

namespace {
QString builtAreasOf() {
  return QStringLiteral(" from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ?");
}
}  // namespace

QString builtAreaFacts(QStringView condition, bool chosenArea) {
  QString facts = QStringLiteral("select (select COUNT(*)") + builtAreasOf() + condition.toString() +
                  QStringLiteral(") as QTD, (select MAX(MEDIDA_ARE)") + builtAreasOf() + condition.toString() +
                  QStringLiteral(") as Medida_are, (select MAX(TOTAREAS_EDIF_IPT) from IP_CAD_IPTU where "
                                 "COD_EMP_IPT = 1 and COD_IPT = ?) as TOTAREAS_EDIF_IPT");
  if (chosenArea) {
    facts += QStringLiteral(", (select first 1 COD_ARE") + builtAreasOf() + condition.toString() +
             QStringLiteral(" order by COD_ZNA_ARE, COD_ARE) as COD_ARE");
  }
  return facts + QStringLiteral(" from RDB$DATABASE");
}

QString builtAreaFactsWindow(int slots, QStringView condition, bool chosenArea) {
  QString returns = QStringLiteral(
      "QTD BIGINT, MEDIDA_ARE TYPE OF COLUMN IP_CAD_AREAS.MEDIDA_ARE, "
      "TOTAREAS_EDIF_IPT TYPE OF COLUMN IP_CAD_IPTU.TOTAREAS_EDIF_IPT");
  QString into = QStringLiteral(":QTD, :MEDIDA_ARE, :TOTAREAS_EDIF_IPT");
  if (chosenArea) {
    returns += QStringLiteral(", COD_ARE TYPE OF COLUMN IP_CAD_AREAS.COD_ARE");
    into += QStringLiteral(", :COD_ARE");
  }
  QString inputs;
  QString calls;
  for (int slot = 1; slot <= slots; ++slot) {
    if (slot > 1) inputs += QStringLiteral(", ");
    inputs += QStringLiteral("C%1 TYPE OF COLUMN IP_CAD_AREAS.COD_IPT_ARE = ?").arg(slot);
    calls += QStringLiteral("IF (C%1 IS NOT NULL) THEN BEGIN EXECUTE PROCEDURE FACTS(:C%1) RETURNING_VALUES %2; "
                            "SUSPEND; END\n")
                 .arg(slot)
                 .arg(into);
  }
  return QStringLiteral("EXECUTE BLOCK (%1) RETURNS (%2) AS\n"
                        "DECLARE PROCEDURE FACTS (CODE TYPE OF COLUMN IP_CAD_AREAS.COD_IPT_ARE) RETURNS (%2) AS\n"
                        "BEGIN\n%3 into %4;\nEND\nBEGIN\n%5END")
      .arg(inputs, returns, builtAreaFacts(condition, chosenArea).replace(u'?', QStringLiteral(":CODE")), into,
           calls);
}

QString setPropertyTotal(QStringView login, QStringView total, QStringView property) {
  return QStringLiteral("update IP_CAD_IPTU set TOTAREAS_EDIF_IPT = %1, LOGIN_ALT_IPT = '%2' "
                        "where COD_EMP_IPT = 1 and COD_IPT = %3")
      .arg(total, login, property);
}

QString insertBuiltArea(const NewArea& area, const BuiltAreaValues& values) {
  return QStringLiteral("insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, "
                        "TP_ZNA_ARE, DESCRI_ARE, DTA_CONSTRU_ARE, MEDIDA_ARE, AUTAREAE_ARE, NAUTAREAE_ARE, "
                        "LOGIN_INC_ARE, DTA_INC_ARE) values (1, GEN_ID(GEN_AREAS,1), 'E', %1, '%2', "
                        "'01 - Edificado', '%3', '%4', %5, %6, 0, '%7', '%8') returning COD_ARE")
             .arg(values.property, area.zone, area.description, area.constructionDate, values.measured,
                  values.authorized, area.login, area.inclusionDate) +
         (values.into.isEmpty() ? QString() : QStringLiteral(" into ") + values.into.toString());
}

QString newAreaInputs(bool relationProperty) {
  return QStringLiteral("AREA_PROPERTY TYPE OF COLUMN IP_CAD_AREAS.COD_IPT_ARE = ?, "
                        "MEASURED TYPE OF COLUMN IP_CAD_AREAS.MEDIDA_ARE = ?, "
                        "AUTHORIZED TYPE OF COLUMN IP_CAD_AREAS.AUTAREAE_ARE = ?, ") +
         (relationProperty ? QStringLiteral("RELATION_PROPERTY TYPE OF COLUMN IP_REL_AREAS.COD_IPT_REL = ?, ")
                           : QString()) +
         QStringLiteral("TOTAL TYPE OF COLUMN IP_CAD_IPTU.TOTAREAS_EDIF_IPT = ?, "
                        "PROPERTY TYPE OF COLUMN IP_CAD_IPTU.COD_IPT = ?");
}

QString characteristicInserts(std::span<const Characteristic> characteristics, QStringView login) {
  QString inserts;
  for (const Characteristic& characteristic : characteristics) {
    inserts += QStringLiteral("INSERT INTO IP_REL_AREAS(COD_EMP_REL,COD_REL,COD_ARE_REL,TP_ARE_REL,COD_CRT_REL,"
                              "COD_DCR_REL,QTD_REL,LOGIN_INC_REL)VALUES ( 1,GEN_ID(GEN_IP_REL_AREAS,1),:AREA,'E',"
                              "'%1','%2','%3','%4' );\n")
                   .arg(characteristic.code, characteristic.value, characteristic.quantity, login);
  }
  return inserts;
}

}  // namespace sql

Measured readMeasured(RunScope& run, QStringView column, Written written) {
  Measured measured{run.currencyCell(column), nullptr};
  if (written == Written::AsWritten) {
    measured.written = VirgulaParaPonto(run.cell(column));
  } else {
    measured.written = measured.value;
  }
  return measured;
}

namespace {

BuiltAreaFacts factsOf(const db::Statement& facts) {
  const bool chosen = facts.fieldNames().size() > 3;
  return {.count = facts.integer(u"QTD"),
          .largest = facts.currency(u"Medida_are"),
          .total = facts.currency(u"TOTAREAS_EDIF_IPT"),
          .chosenArea = chosen ? facts.integer(u"COD_ARE") : 0};
}

// A list of inputs or parameters ("A INTEGER = ?, B TYPE OF COLUMN T.C")
// as names and types. No type of ours holds ", ".
std::vector<std::pair<QString, QString>> declarations(const QString& list) {
  std::vector<std::pair<QString, QString>> named;
  for (QString declaration : list.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
    declaration.remove(QStringLiteral(" = ?"));
    const qsizetype space = declaration.indexOf(u' ');
    named.emplace_back(declaration.left(space), declaration.mid(space + 1));
  }
  return named;
}

}  // namespace

BuiltAreaFacts readBuiltAreaFacts(db::Connection& db, const QString& factsSql, const QString& code) {
  db::Statement& facts = db.statement(factsSql);
  // Every parameter of the statement is the property code.
  facts.openSingleRow(db::Params(static_cast<std::size_t>(factsSql.count(u'?')), code));
  return factsOf(facts);
}

void executeAroundHistory(db::Connection& db, const BlockStatements& before, const HistoryBlockPart& history,
                          const BlockStatements& after, QStringView variables) {
  db::Params params = before.params;
  params.insert(params.end(), history.params.begin(), history.params.end());
  params.insert(params.end(), after.params.begin(), after.params.end());
  QStringList inputs = {history.inputs};
  if (!before.inputs.isEmpty()) inputs.prepend(before.inputs);
  if (!after.inputs.isEmpty()) inputs.append(after.inputs);
  db::executeBlock(db,
                   QStringLiteral("EXECUTE BLOCK (") + inputs.join(QStringLiteral(", ")) + QStringLiteral(") AS\n") +
                       variables.toString() + QStringLiteral("BEGIN\n") + before.statements + history.statements +
                       after.statements + QStringLiteral("END"),
                   params);
}

int AreaWindow::open(RunScope& run, const QString& factsWindowSql, int first, int last,
                     const std::function<QString(const QString& cellA)>& codeOf) {
  facts_.clear();
  rows_.clear();
  historyInputs_.clear();
  historyStatements_.clear();
  db::Params codes;
  QSet<QString> named;
  int taken = 0;
  for (int row = first; row <= last && taken < kRows; ++row, ++taken) {
    const QString cellA = run.cellAt(row, u"A");
    if (cellA.isEmpty()) continue;
    const QString code = codeOf(cellA);
    if (named.contains(code)) break;
    named.insert(code);
    codes.emplace_back(code);
  }
  if (codes.empty()) return taken;
  const std::size_t given = codes.size();
  codes.resize(kRows, nullptr);
  db::Statement& read = run.db.statement(factsWindowSql);
  read.open(codes);
  for (std::size_t i = 0; i < given; ++i, read.next()) {
    if (read.eof()) throw std::runtime_error("the window's facts ended early");
    facts_.insert(std::get<QString>(codes[i]), factsOf(read));
  }
  read.close();
  return taken;
}

const BuiltAreaFacts& AreaWindow::facts(const QString& code) const {
  const auto found = facts_.constFind(code);
  if (found == facts_.cend()) throw std::logic_error("no facts read ahead for a property of the window");
  return *found;
}

void AreaWindow::add(Kind kind, db::Params arguments, const HistoryBlockPart& history) {
  // One block serves the window: a row whose history takes other inputs
  // (a longer text) is sent on its own when the window is run again row by
  // row.
  if (rows_.empty()) {
    historyInputs_ = history.columnTypedInputs;
    historyStatements_ = history.statements;
  } else if (history.columnTypedInputs != historyInputs_ || history.statements != historyStatements_) {
    throw std::runtime_error("a row's history does not fit the window's block");
  }
  arguments.insert(arguments.end(), history.params.begin(), history.params.end());
  rows_.emplace_back(kind, std::move(arguments));
}

void AreaWindow::send(db::Connection& db, const WindowWrites& writes) {
  if (rows_.empty()) return;
  if (block_.isEmpty() || historyInputs_ != blockHistoryInputs_ || historyStatements_ != blockHistoryStatements_) {
    const auto parameters = declarations(writes.parameters + QStringLiteral(", ") + historyInputs_);
    QString inputs;
    QString calls;
    QString procedureParameters = QStringLiteral("KIND SMALLINT");
    for (const auto& [name, type] : parameters) procedureParameters += QStringLiteral(", %1 %2").arg(name, type);
    for (int slot = 1; slot <= kRows; ++slot) {
      const QString prefix = QStringLiteral("S%1_").arg(slot);
      inputs += QStringLiteral("%1K%2 SMALLINT = ?").arg(slot == 1 ? QString() : QStringLiteral(", ")).arg(slot);
      QString arguments = QStringLiteral(":K%1").arg(slot);
      for (const auto& [name, type] : parameters) {
        inputs += QStringLiteral(", %1%2 %3 = ?").arg(prefix, name, type);
        arguments += QStringLiteral(", :%1%2").arg(prefix, name);
      }
      calls += QStringLiteral("IF (K%1 > 0) THEN EXECUTE PROCEDURE ROW_WRITES (%2);\n").arg(slot).arg(arguments);
    }
    QString body = QStringLiteral("IF (KIND = 1) THEN BEGIN\n") + writes.updatedHead + historyStatements_ +
                   writes.updatedTail + QStringLiteral("END\n");
    if (!writes.createdTail.isEmpty())
      body += QStringLiteral("ELSE BEGIN\n") + historyStatements_ + writes.createdTail + QStringLiteral("END\n");
    block_ = QStringLiteral("EXECUTE BLOCK (%1) AS\nDECLARE PROCEDURE ROW_WRITES (%2) AS\n%3BEGIN\n%4END\n"
                            "BEGIN\n%5END")
                 .arg(inputs, procedureParameters, writes.variables, body, calls);
    blockHistoryInputs_ = historyInputs_;
    blockHistoryStatements_ = historyStatements_;
    blockParameters_ = parameters.size();
  }
  db::Params params;
  params.reserve(std::size_t(kRows) * (blockParameters_ + 1));
  for (const auto& [kind, arguments] : rows_) {
    params.emplace_back(int(kind));
    params.insert(params.end(), arguments.begin(), arguments.end());
  }
  params.resize(std::size_t(kRows) * (blockParameters_ + 1), nullptr);
  db::executeBlock(db, block_, params);
  rows_.clear();
}

}  // namespace conversor::reregistration
