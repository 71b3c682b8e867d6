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
        setTotal(sql::setPropertyTotal(kPropertyLogin)),
        insertArea(sql::insertBuiltArea({.zone = u"00001",
                                         .description = m.description,
                                         .constructionDate = m.date,
                                         .inclusionDate = m.date,
                                         .login = m.areaLogin})),
        // The difference keeps its four decimals whatever the columns' scale:
        // the sum is rounded once, by the column.
        moveArea(QStringLiteral("update IP_CAD_AREAS set MEDIDA_ARE = MEDIDA_ARE + CAST(? AS NUMERIC(18,4)), "
                                "AUTAREAE_ARE = AUTAREAE_ARE + CAST(? AS NUMERIC(18,4)), LOGIN_ALT_ARE = '%1' "
                                "where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ? and COD_ARE = ?")
                     .arg(m.areaLogin)) {
    if (!m.characteristics.empty())
      characteristics.push_back(sql::insertCharacteristicsAtOnce(m.characteristics, m.areaLogin));
  }

  QString facts, setTotal, insertArea, moveArea;
  std::vector<QString> characteristics;
};

void accumulateRow(const Member& m, const Statements& sql, RunScope& run) {
  const QString code = ZerosAEsquerda(m.codeWidth, run.cell(u"A"));
  run.showKey(code);
  if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("código vazio"));
  db::Connection& db = run.db;

  auto recordChange = [&](Currency measured, Currency old) {
    Grava_IPHisAlteracao(db, QStringLiteral("1"), m.historyUser.toString(), code, dataHoraAtual(),
                         m.historyField.toString(), measured, old);
  };

  const BuiltAreaFacts facts = readBuiltAreaFacts(db, sql.facts, code);
  if (facts.count < 1) {
    const Measured measured = readMeasured(run, m.measuredColumn, Written::AsWritten);
    recordChange(measured.value, Currency());
    const std::int64_t area = insertNewArea(db, sql.insertArea, code, measured);
    insertCharacteristics(db, sql.characteristics, area);
    db.execute(sql.setTotal, {measured.written, code});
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
  db.execute(sql.moveArea, {difference, difference, code, chosen});
  recordChange(measured.value, largest);
  db.execute(sql.setTotal, {total, code});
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
                   .row = [&member, statements](RunScope& run) { accumulateRow(member, *statements, run); }};
  }
  throw std::invalid_argument("not a member of the accumulating family: " + std::string(name));
}

}  // namespace conversor::reregistration
