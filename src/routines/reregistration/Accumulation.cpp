#include <memory>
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
  std::string_view description;
  int lastRow = 0;
  int codeWidth = 9;
  QStringView measuredColumn;
  QStringView date;  // construction and inclusion date of a new area
  QStringView areaDescription;  // of a new area
  QStringView areaLogin;  // on new and changed areas and their characteristics
  QStringView historyUser;
  QStringView historyField;
  std::span<const Characteristic> characteristics;
};

constexpr Characteristic kNortacu[] = {{u"0004", u"0001"}, {u"0005", u"0030"}};
constexpr Characteristic kVrendova[] = {{u"0001", u"0001"}};

const Member kMembers[] = {
    {.name = "RecadastramentoBosquela",
     .description = "Adds the survey's distance from the largest built area (code A width 9, area B)",
     .lastRow = 9999,
     .measuredColumn = u"B",
     .date = u"23.01.2015",
     .areaDescription = u"AREA MEDIDA PELO RECADASTRAMENTO",
     .areaLogin = u"RECADASTRA",
     .historyUser = u"RECADASTRA",
     .historyField = u"ÁREA AUTORIZADA"},
    {.name = "RecadastramentoNortacu",
     .description = "Adds the survey's distance from the largest built area (code A width 11, area C)",
     .lastRow = 783,
     .codeWidth = 11,
     .measuredColumn = u"C",
     .date = u"09.05.2018",
     .areaDescription = u"AREA MEDIDA PELO RECADASTRAMENTO",
     .areaLogin = u"RECADASTRA",
     .historyUser = u"RECADASTRA",
     .historyField = u"ÁREA AUTORIZADA",
     .characteristics = kNortacu},
    {.name = "RecadastramentoVrendova",
     .description = "Adds the survey's distance from the largest built area (code A width 9, area J)",
     .lastRow = 1642,
     .measuredColumn = u"J",
     .date = u"06.11.2018",
     .areaDescription = u"AREA MEDIDA PELO RECADASTRAMENTO ORTEVA",
     .areaLogin = u"ORTEVA",
     .historyUser = u"ORTEVA",
     .historyField = u"ÁREA MEDIDA PELA ORTEVA",
     .characteristics = kVrendova},
};

// The property's login tag is the same in every member.
constexpr QStringView kPropertyLogin = u"RECADASTRA";

struct Statements {
  explicit Statements(const Member& m)
      : facts(builtAreaFactsRead({}, {.chosenArea = true})),
        // The difference keeps its four decimals whatever the columns' scale:
        // the sum is rounded once, by the column.
        moveArea(db::Write::update(
            QStringLiteral("IP_CAD_AREAS"),
            {{QStringLiteral("MEDIDA_ARE"), QStringLiteral("MEDIDA_ARE + :DIFFERENCE")},
             {QStringLiteral("AUTAREAE_ARE"), QStringLiteral("AUTAREAE_ARE + :DIFFERENCE")},
             {QStringLiteral("LOGIN_ALT_ARE"), QStringLiteral("'%1'").arg(m.areaLogin)}},
            QStringLiteral("COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = :AREA_PROPERTY and COD_ARE = :CHOSEN"))),
        setTotal(sql::setPropertyTotal(kPropertyLogin)) {
    created.push_back(sql::insertBuiltArea({.zone = u"00001",
                                            .description = m.areaDescription,
                                            .constructionDate = m.date,
                                            .inclusionDate = m.date,
                                            .login = m.areaLogin}));
    const std::vector<db::Write> characteristics = sql::characteristicInserts(m.characteristics, m.areaLogin);
    created.insert(created.end(), characteristics.begin(), characteristics.end());
    created.push_back(setTotal);
  }

  const KeyedRead facts;
  // A row's writes as one block around its history. A changed area: the
  // area, the history, the total; the difference and the total enter as
  // the exact numbers they are and meet their columns only in their
  // statements, as the single statements' parameters did. A new area: the
  // history, then the area, its characteristic rows and the total.
  const db::Write moveArea, setTotal;
  std::vector<db::Write> created;
};

QString propertyCode(const Member& m, const QString& cellA) { return ZerosAEsquerda(m.codeWidth, cellA); }

void accumulateRow(const Member& m, const Statements& sql, RunScope& run) {
  const QString& code = run.key();
  run.showKey(code);
  if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("código vazio"));
  db::Connection& db = run.db;

  auto historyOf = [&](Currency measured, Currency old) {
    return historyBlockPart(db, QStringLiteral("1"), m.historyUser.toString(), code, dataHoraAtual(),
                            m.historyField.toString(), measured, old);
  };

  const auto facts = run.read<BuiltAreaFacts>(sql.facts, code);
  if (facts.count < 1) {
    const Measured measured = readMeasured(run, m.measuredColumn, Written::AsWritten);
    db::BlockPart part = historyOf(measured.value, Currency());
    addNewArea(part, code, measured.written, measured.written);
    run.write(std::move(part.write(sql.created)));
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
  db::BlockPart part;
  part.input(QStringLiteral("DIFFERENCE"), QStringLiteral("NUMERIC(18,4)"), difference)
      .input(QStringLiteral("AREA_PROPERTY"), QStringLiteral("TYPE OF COLUMN IP_CAD_AREAS.COD_IPT_ARE"), code)
      .input(QStringLiteral("CHOSEN"), QStringLiteral("TYPE OF COLUMN IP_CAD_AREAS.COD_ARE"), chosen)
      .write(sql.moveArea)
      .append(historyOf(measured.value, largest))
      .input(QStringLiteral("TOTAL"), QStringLiteral("NUMERIC(18,4)"), total)
      .input(QStringLiteral("PROPERTY"), QStringLiteral("TYPE OF COLUMN IP_CAD_IPTU.COD_IPT"), code)
      .write(sql.setTotal);
  run.write(std::move(part));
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

std::vector<Routine> accumulationFamily() {
  std::vector<Routine> family;
  for (const Member& member : kMembers) {
    auto statements = std::make_shared<const Statements>(member);
    family.push_back({.name = member.name,
                      .description = member.description,
                      .lastRow = member.lastRow,
                      .lastColumn = member.measuredColumn,
                      .row = [&member, statements](RunScope& run) { accumulateRow(member, *statements, run); },
                      .rowWritesOnePart = true,
                      .window = {.rows = kWindowRows,
                                 .read = &statements->facts,
                                 .key = [&member](const RunScope& run) {
                                   const QString cellA = run.cell(u"A");
                                   return RowKey{propertyCode(member, cellA), !cellA.isEmpty()};
                                 }}});
  }
  return family;
}

}  // namespace conversor::reregistration
