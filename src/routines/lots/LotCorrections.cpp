#include <optional>

#include "db/Reads.h"
#include "routines/Reach.h"
#include "routines/lots/Lots.h"
#include "util/UnitFuncoes.h"

namespace conversor::lots {

namespace {

constexpr int kZoneWidth = 5;
constexpr int kBlockWidth = 5;
constexpr int kPropertyWidth = 9;

// The lots of one street that the zone update reaches. The neighbourhoods
// and the block are conditions on the property; each listed neighbourhood is
// a parameter of its own, so the statement text depends only on how many
// there are.
QString zoneConditions(qsizetype neighbourhoods, bool narrowedToBlock) {
  QString sql = QStringLiteral(
      "where COD_EMP_ARE = 1 and TP_ARE = 'T' and exists (select 1 from IP_CAD_IPTU "
      "where COD_EMP_IPT = COD_EMP_ARE and COD_IPT = COD_IPT_ARE and COD_LOG_IPT = ?");
  if (neighbourhoods > 0) {
    QStringList marks;
    for (qsizetype i = 0; i < neighbourhoods; ++i) marks << QStringLiteral("?");
    sql += QStringLiteral(" and COD_BAI_IPT in (%1)").arg(marks.join(QStringLiteral(", ")));
  }
  if (narrowedToBlock) sql += QStringLiteral(" and lpad(quadra_ipt,5,'0') = ?");
  return sql + u')';
}

QString zoneUpdate(qsizetype neighbourhoods, bool narrowedToBlock) {
  return QStringLiteral("update IP_CAD_AREAS set COD_ZNA_ARE = ?, LOGIN_ALT_ARE = '#RECADA#' ") +
         zoneConditions(neighbourhoods, narrowedToBlock);
}

// The lots that the same update reaches and how many of them hold the zone
// already, with the same parameters: the update itself does not say.
QString zoneCount(qsizetype neighbourhoods, bool narrowedToBlock) {
  return QStringLiteral("select count(*) as qtd, sum(iif(COD_ZNA_ARE = ?, 1, 0)) as iguais from IP_CAD_AREAS ") +
         zoneConditions(neighbourhoods, narrowedToBlock);
}

StepWork setStreetZones() {
  return [](RunScope& run) {
    const QString street = run.cell(u"A");
    const QString zone = ZerosAEsquerda(kZoneWidth, run.cell(u"D"));
    const QString blocks = run.cell(u"E");
    const QString neighbourhoodList = run.cell(u"F");
    run.showKey(street);
    if (street.isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("rua vazia"));
    // Each block's update reaches lots of its own: the row's reach is their sum.
    std::optional<Reach> reach;
    const auto countLots = [&run, &reach](const QString& sql, const db::Params& params) {
      if (const std::optional<Reach> block = countReach(run, sql, params))
        reach = Reach{(reach ? reach->rows : 0) + block->rows, (reach ? reach->already : 0) + block->already};
    };
    const auto report = [&run, &reach, &zone] {
      const qint64 lots = reach ? reach->rows : 0;
      reportReach(run, reach, QStringLiteral("nenhum lote da rua nestas condições"),
                  QStringLiteral("%1 lote(s) já na zona %2").arg(lots).arg(zone),
                  QStringLiteral("zona %1 em %2 lote(s)").arg(zone).arg(lots));
    };

    db::Params params{zone, street};
    if (!neighbourhoodList.isEmpty()) {
      for (const QString& neighbourhood : neighbourhoodList.split(u',')) params.emplace_back(Trim(neighbourhood));
    }
    const qsizetype neighbourhoods = qsizetype(params.size()) - 2;
    if (blocks.isEmpty()) {
      countLots(zoneCount(neighbourhoods, false), params);
      run.db.execute(zoneUpdate(neighbourhoods, false), params);
      return report();
    }
    // Every comma ends a block, the last one too: "12," updates block 12 and
    // then block 00000. An empty piece is block zero, never dropped.
    const QString sql = zoneUpdate(neighbourhoods, true);
    const QString count = zoneCount(neighbourhoods, true);
    for (const QString& block : blocks.split(u',')) {
      db::Params withBlock = params;
      withBlock.emplace_back(ZerosAEsquerda(kBlockWidth, block));
      countLots(count, withBlock);
      run.db.execute(sql, withBlock);
    }
    report();
  };
}

StepWork deleteLotCharacteristic7010() {
  return [](RunScope& run) {
    run.db.execute(QStringLiteral("DELETE FROM IP_REL_AREAS WHERE COD_EMP_REL=1 AND COD_CRT_REL='7010' "));
  };
}

StepWork insertLotCharacteristic7010() {
  return [](RunScope& run) {
    const QString code = ZerosAEsquerda(kPropertyWidth, run.cell(u"A"));
    run.showKey(code);
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("código vazio"));
    const std::optional<QString> area = db::firstText(
        run.db,
        QStringLiteral("select COD_ARE from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'T' and COD_IPT_ARE = ?"),
        {code}, u"COD_ARE");
    // Without a lot area there is nothing to hang the characteristic on, and
    // marking the property as surveyed would claim a survey that left no
    // trace: the row is passed over whole.
    if (!area) return run.outcome(Outcome::NotFound, QStringLiteral("imóvel sem área de lote"));
    const Currency quantity = run.currencyCell(u"E");
    run.db.execute(QStringLiteral("INSERT INTO IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, "
                                  "COD_CRT_REL, COD_DCR_REL, QTD_REL, LOGIN_INC_REL) VALUES (1, "
                                  "GEN_ID(GEN_IP_REL_AREAS,1), ?, 'T', '7010', '0001', ?, 'RECADASTRA')"),
                   {area->toLongLong(), quantity});
    run.db.execute(QStringLiteral("update IP_CAD_IPTU set COD_STR_IPT = '0002' where COD_EMP_IPT = 1 and COD_IPT = ?"),
                   {code});
    run.outcome(Outcome::Created, QStringLiteral("característica 7010 com quantidade %1").arg(quantity.toText()));
  };
}

StepWork setLotBase() {
  return [](RunScope& run) {
    if (run.cell(u"A").isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("código vazio"));
    const QString base = run.cell(u"B").left(1);
    // The base workbook holds the codes as the registry writes them: no
    // zeros are added, so a shortened code matches nothing.
    const QString code = run.cell(u"A");
    run.setRowKey(code);
    static const CountedUpdate kUpdate(u"IP_CAD_AREA", {QStringLiteral("BASE = ?")},
                                       u"COD_EMP_ARE = 1 and TP_ARE = 'T' and COD_IPT_ARE = ?");
    const std::optional<Reach> reach = kUpdate.run(run, {base, code});
    reportReach(run, reach, QStringLiteral("nenhuma área de lote"), QStringLiteral("base %1 já gravada").arg(base),
                QStringLiteral("base %1").arg(base));
  };
}

}  // namespace

Routine streetZones() {
  return {.name = "Tremossa",
          .description = "Sets the zone (D width 5) of the lot areas of street A, narrowed to the neighbourhoods "
                         "in F and the blocks in E, in one transaction",
          .lastRow = 2899,
          .lastColumn = u"F",
          .row = setStreetZones(),
          .transactions = Transactions::WholeRun};
}

Routine lotCharacteristic7010() {
  return {.name = "RecadastramentoIpelanga",
          .description = "Reloads lot characteristic 7010: deletes every one, inserts the quantity E for each "
                         "property A (width 9) with a lot area, in one transaction",
          .lastRow = 9999,
          .lastColumn = u"E",
          .start = deleteLotCharacteristic7010(),
          .row = insertLotCharacteristic7010(),
          .transactions = Transactions::WholeRun};
}

Routine lotBase() {
  return {.name = "basecurivaca",
          .description = "Sets the base letter (first of B) of the lot area of property A (as written, no zeros "
                         "added)",
          .lastRow = 1499,
          .lastColumn = u"B",
          .row = setLotBase()};
}

}  // namespace conversor::lots
