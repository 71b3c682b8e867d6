#include <memory>
#include <stdexcept>
#include <vector>

#include "history/ChangeHistory.h"
#include "routines/reregistration/AreaStatements.h"
#include "routines/reregistration/Reregistration.h"
#include "util/UnitFuncoes.h"

namespace conversor::reregistration {

namespace {

// The accumulating family never sets an area to the surveyed value: it adds
// the distance between the surveyed area and the largest registered built
// area to one chosen area and to the property's total, and creates a first
// built area where there is none. It skips no property that has a code and
// counts nothing.

struct Member {
  std::string_view name;
  int lastRow = 0;
  int codeWidth = 9;
  QStringView measuredColumn;
  QStringView date;  // construction and inclusion date of a new area
  QStringView description;
  QStringView areaLogin;  // on new and changed areas and their characteristics
  QStringView historyUser;
  QStringView historyField;
  std::span<const Characteristic> characteristics;
};

constexpr Characteristic kNortacu[] = {{u"0004", u"0001"}, {u"0005", u"0030"}};
constexpr Characteristic kVrendova[] = {{u"0001", u"0001"}};

const Member kMembers[] = {
    {.name = "RecadastramentoBosquela",
     .lastRow = 9999,
     .measuredColumn = u"B",
     .date = u"23.01.2015",
     .description = u"AREA MEDIDA PELO RECADASTRAMENTO",
     .areaLogin = u"RECADASTRA",
     .historyUser = u"RECADASTRA",
     .historyField = u"ÁREA AUTORIZADA"},
    {.name = "RecadastramentoNortacu",
     .lastRow = 783,
     .codeWidth = 11,
     .measuredColumn = u"C",
     .date = u"09.05.2018",
     .description = u"AREA MEDIDA PELO RECADASTRAMENTO",
     .areaLogin = u"RECADASTRA",
     .historyUser = u"RECADASTRA",
     .historyField = u"ÁREA AUTORIZADA",
     .characteristics = kNortacu},
    {.name = "RecadastramentoVrendova",
     .lastRow = 1642,
     .measuredColumn = u"J",
     .date = u"06.11.2018",
     .description = u"AREA MEDIDA PELO RECADASTRAMENTO ORTEVA",
     .areaLogin = u"ORTEVA",
     .historyUser = u"ORTEVA",
     .historyField = u"ÁREA MEDIDA PELA ORTEVA",
     .characteristics = kVrendova},
};

// The property's login tag is the same in every member.
constexpr QStringView kPropertyLogin = u"RECADASTRA";

struct Statements {
  explicit Statements(const Member& m)
      : facts(sql::builtAreaFacts({}, true)),
        // The difference keeps its four decimals whatever the columns' scale:
        // the sum is rounded once, by the column.
        moveArea(QStringLiteral("update IP_CAD_AREAS set MEDIDA_ARE = MEDIDA_ARE + :DIFFERENCE, "
                                "AUTAREAE_ARE = AUTAREAE_ARE + :DIFFERENCE, LOGIN_ALT_ARE = '%1' "
                                "where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = :AREA_PROPERTY and "
                                "COD_ARE = :CHOSEN;\n")
                     .arg(m.areaLogin)),
        setTotal(sql::setPropertyTotal(kPropertyLogin, u":TOTAL", u":PROPERTY") + QStringLiteral(";\n")),
        createdStatements(sql::insertBuiltArea({.zone = u"00001",
                                                .description = m.description,
                                                .constructionDate = m.date,
                                                .inclusionDate = m.date,
                                                .login = m.areaLogin},
                                               {.property = u":AREA_PROPERTY",
                                                .measured = u":MEASURED",
                                                .authorized = u":AUTHORIZED",
                                                .into = u":AREA"}) +
                          QStringLiteral(";\n") + sql::characteristicInserts(m.characteristics, m.areaLogin) +
                          setTotal) {
    // A window's rows: the same statements, each input taking the type the
    // single statements' parameter had.
    windowWrites = {
        .parameters = QStringLiteral("DIFFERENCE NUMERIC(18,4), CHOSEN TYPE OF COLUMN IP_CAD_AREAS.COD_ARE, ") +
                      QString(createdInputs).remove(QStringLiteral(" = ?")),
        .variables = sql::kNewAreaVariable.toString(),
        .updatedHead = moveArea,
        .updatedTail = setTotal,
        .createdTail = createdStatements};
  }

  const QString facts;
  // A row's writes as one block around its history. A changed area: the
  // area, the history, the total; the difference and the total enter as
  // the exact numbers they are and meet their columns only in their
  // statements, as the single statements' parameters did. A new area: the
  // history, then the area, its characteristic rows and the total.
  const QString moveArea, setTotal, createdStatements;
  const QString updatedInputs = QStringLiteral(
      "DIFFERENCE NUMERIC(18,4) = ?, AREA_PROPERTY TYPE OF COLUMN IP_CAD_AREAS.COD_IPT_ARE = ?, "
      "CHOSEN TYPE OF COLUMN IP_CAD_AREAS.COD_ARE = ?");
  const QString totalInputs =
      QStringLiteral("TOTAL NUMERIC(18,4) = ?, PROPERTY TYPE OF COLUMN IP_CAD_IPTU.COD_IPT = ?");
  const QString createdInputs = sql::newAreaInputs();
  const QString factsWindow = sql::builtAreaFactsWindow(AreaWindow::kRows, {}, true);
  WindowWrites windowWrites;
};

QString propertyCode(const Member& m, const QString& cellA) { return ZerosAEsquerda(m.codeWidth, cellA); }

// The rows first..last as one window: the facts of their properties read at
// once.
int openWindow(const Member& m, const Statements& sql, RunScope& run, int first, int last) {
  return run.state<AreaWindow>().open(run, sql.factsWindow, first, last,
                                      [&m](const QString& cellA) { return propertyCode(m, cellA); });
}

void accumulateRow(const Member& m, const Statements& sql, RunScope& run) {
  const QString code = propertyCode(m, run.cell(u"A"));
  run.showKey(code);
  if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("código vazio"));
  db::Connection& db = run.db;

  auto historyOf = [&](Currency measured, Currency old) {
    return historyBlockPart(db, QStringLiteral("1"), m.historyUser.toString(), code, dataHoraAtual(),
                            m.historyField.toString(), measured, old);
  };
  // A window's row leaves its writes, in the order of the window's inputs.
  auto leaveWrites = [&](AreaWindow::Kind kind, const db::Param& difference, const db::Param& chosen,
                         const Measured& measured, const db::Param& total, Currency old) {
    run.state<AreaWindow>().add(kind, {difference, chosen, code, measured.written, measured.written, total, code},
                                historyOf(measured.value, old));
  };

  const BuiltAreaFacts facts =
      run.windowed() ? run.state<AreaWindow>().facts(code) : readBuiltAreaFacts(db, sql.facts, code);
  if (facts.count < 1) {
    const Measured measured = readMeasured(run, m.measuredColumn, Written::AsWritten);
    if (run.windowed()) {
      leaveWrites(AreaWindow::Created, nullptr, nullptr, measured, measured.written, Currency());
    } else {
      executeAroundHistory(
          db, {}, historyOf(measured.value, Currency()),
          {sql.createdInputs, sql.createdStatements, {code, measured.written, measured.written, measured.written, code}},
          sql::kNewAreaVariable);
    }
    return run.outcome(Outcome::Created, QStringLiteral("área %1 criada").arg(measured.value.toText()));
  }

  const Currency largest = facts.largest;
  Currency total = facts.total;
  if (total == Currency()) total = largest;
  const Measured measured = readMeasured(run, m.measuredColumn, Written::AsWritten);
  const Currency difference = measured.value - largest;
  total += difference;
  // Lowest zone, then lowest code: not necessarily the largest area.
  const std::int64_t chosen = facts.chosenArea;
  if (run.windowed()) {
    leaveWrites(AreaWindow::Updated, difference, chosen, measured, total, largest);
  } else {
    executeAroundHistory(db, {sql.updatedInputs, sql.moveArea, {difference, code, chosen}},
                         historyOf(measured.value, largest), {sql.totalInputs, sql.setTotal, {total, code}});
  }
  if (difference == Currency()) {
    run.outcome(Outcome::Unchanged, QStringLiteral("maior área %1 igual à medida").arg(largest.toText()));
  } else {
    const QString signedDifference = (difference > Currency() ? QStringLiteral("+") : QString()) + difference.toText();
    run.outcome(Outcome::Updated, QStringLiteral("maior área %1 → %2: %3 na área %4")
                                      .arg(largest.toText(), measured.value.toText(), signedDifference)
                                      .arg(chosen));
  }
}

}  // namespace

Routine accumulation(std::string_view name, std::string_view description) {
  for (const Member& member : kMembers) {
    if (member.name != name) continue;
    auto statements = std::make_shared<const Statements>(member);
    return Routine{.name = member.name,
                   .description = description,
                   .lastRow = member.lastRow,
                   .row = [&member, statements](RunScope& run) { accumulateRow(member, *statements, run); },
                   .rowWritesAtOnce = true,
                   .window = {.rows = AreaWindow::kRows,
                              .open = [&member, statements](RunScope& run, int first, int last) {
                                return openWindow(member, *statements, run, first, last);
                              },
                              .send = [statements](RunScope& run) {
                                run.state<AreaWindow>().send(run.db, statements->windowWrites);
                              }}};
  }
  throw std::invalid_argument("not a member of the accumulating family: " + std::string(name));
}

}  // namespace conversor::reregistration
