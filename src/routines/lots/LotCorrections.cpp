#include <optional>

#include "db/KeyTable.h"
#include "db/Reads.h"
#include "routines/Reach.h"
#include "routines/lots/Lots.h"
#include "util/UnitFuncoes.h"

namespace conversor::lots {

namespace {

constexpr int kZoneWidth = 5;
constexpr int kBlockWidth = 5;
constexpr int kPropertyWidth = 9;

// The zone update of the lots of one street, and its count. The
// neighbourhoods and the block are conditions on the property; each listed
// neighbourhood is an input of its own (:NEIGHBOURHOOD1 ...), so the
// statements' text depends only on how many there are. A lot holds the
// update's values already when it is in the zone: the login stamp does not
// count.
// The properties of a street: no index serves the street, and a run
// changes lot areas only.
const db::KeyLookup& propertiesByStreet() {
  static const db::KeyLookup lookup{.id = 1,
                                    .table = QStringLiteral("IP_CAD_IPTU"),
                                    .column = QStringLiteral("COD_LOG_IPT"),
                                    .condition = QStringLiteral("COD_EMP_IPT + 0 = 1")};
  return lookup;
}

CountedUpdate zoneUpdate(qsizetype neighbourhoods, bool narrowedToBlock, bool resolved) {
  QString condition = QStringLiteral(
      "COD_EMP_ARE = 1 and TP_ARE = 'T' and exists (select 1 from IP_CAD_IPTU "
      "where COD_EMP_IPT = COD_EMP_ARE and COD_IPT = COD_IPT_ARE and COD_LOG_IPT = :STREET");
  if (neighbourhoods > 0) {
    QStringList names;
    for (qsizetype i = 1; i <= neighbourhoods; ++i) names << QStringLiteral(":NEIGHBOURHOOD%1").arg(i);
    condition += QStringLiteral(" and COD_BAI_IPT in (%1)").arg(names.join(QStringLiteral(", ")));
  }
  if (narrowedToBlock) condition += QStringLiteral(" and lpad(quadra_ipt,5,'0') = :BLOCK");
  condition += u')';
  CountedUpdate update(u"IP_CAD_AREAS", {{QStringLiteral("COD_ZNA_ARE"), QStringLiteral(":ZONE")}}, condition,
                       {{QStringLiteral("LOGIN_ALT_ARE"), QStringLiteral("'#RECADA#'")}});
  if (!resolved) return update;
  // The street's lots reached through its properties, by the areas' index.
  return update.drivenBy(QStringLiteral("(SELECT P.COD_EMP_IPT, P.COD_IPT FROM CONVERSOR_REGISTROS R JOIN IP_CAD_IPTU "
                                        "P ON P.RDB$DB_KEY = R.REGISTRO WHERE R.CONSULTA = %1 AND R.CHAVE = :STREET) S")
                             .arg(propertiesByStreet().id),
                         QStringLiteral("T.COD_EMP_ARE = S.COD_EMP_IPT AND T.COD_IPT_ARE = S.COD_IPT"));
}

// The lot areas of a property: their table has no index at all, and a run
// sets their base only.
const db::KeyLookup& lotAreasByProperty() {
  static const db::KeyLookup lookup{.id = 1,
                                    .table = QStringLiteral("IP_CAD_AREA"),
                                    .column = QStringLiteral("COD_IPT_ARE"),
                                    .condition = QStringLiteral("COD_EMP_ARE = 1 and TP_ARE = 'T'")};
  return lookup;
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
    const auto update = [&run, &reach](const CountedUpdate& lots, const db::NamedParams& values) {
      if (const std::optional<Reach> block = lots.run(run, values))
        reach = Reach{(reach ? reach->rows : 0) + block->rows, (reach ? reach->already : 0) + block->already};
    };

    db::NamedParams values{{QStringLiteral("ZONE"), zone}, {QStringLiteral("STREET"), street}};
    qsizetype neighbourhoods = 0;
    if (!neighbourhoodList.isEmpty()) {
      for (const QString& neighbourhood : neighbourhoodList.split(u','))
        values.push_back({QStringLiteral("NEIGHBOURHOOD%1").arg(++neighbourhoods), Trim(neighbourhood)});
    }
    const bool resolved = run.resolved(propertiesByStreet());
    if (blocks.isEmpty()) {
      update(zoneUpdate(neighbourhoods, false, resolved), values);
    } else {
      // Every comma ends a block, the last one too: "12," updates block 12
      // and then block 00000. An empty piece is block zero, never dropped.
      const CountedUpdate narrowed = zoneUpdate(neighbourhoods, true, resolved);
      values.push_back({QStringLiteral("BLOCK"), {}});
      for (const QString& block : blocks.split(u',')) {
        values.back().value = ZerosAEsquerda(kBlockWidth, block);
        update(narrowed, values);
      }
    }
    const qint64 lots = reach ? reach->rows : 0;
    reportReach(run, reach, QStringLiteral("nenhum lote da rua nestas condições"),
                QStringLiteral("%1 lote(s) já na zona %2").arg(lots).arg(zone),
                QStringLiteral("zona %1 em %2 lote(s)").arg(zone).arg(lots));
  };
}

StepWork deleteLotCharacteristic7010() {
  return [](RunScope& run) {
    static const db::Write kDelete =
        db::Write::remove(QStringLiteral("IP_REL_AREAS"), QStringLiteral("COD_EMP_REL=1 AND COD_CRT_REL='7010'"));
    db::write(run.db, kDelete, {});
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
    static const db::Write kInsert = db::Write::insert(
        QStringLiteral("IP_REL_AREAS"), {{QStringLiteral("COD_EMP_REL"), QStringLiteral("1")},
                                         {QStringLiteral("COD_REL"), QStringLiteral("GEN_ID(GEN_IP_REL_AREAS,1)")},
                                         {QStringLiteral("COD_ARE_REL"), QStringLiteral(":AREA")},
                                         {QStringLiteral("TP_ARE_REL"), QStringLiteral("'T'")},
                                         {QStringLiteral("COD_CRT_REL"), QStringLiteral("'7010'")},
                                         {QStringLiteral("COD_DCR_REL"), QStringLiteral("'0001'")},
                                         {QStringLiteral("QTD_REL"), QStringLiteral(":QUANTITY")},
                                         {QStringLiteral("LOGIN_INC_REL"), QStringLiteral("'RECADASTRA'")}});
    static const db::Write kSurveyed =
        db::Write::update(QStringLiteral("IP_CAD_IPTU"), {{QStringLiteral("COD_STR_IPT"), QStringLiteral("'0002'")}},
                          QStringLiteral("COD_EMP_IPT = 1 and COD_IPT = :CODE"));
    db::write(run.db, kInsert, {{QStringLiteral("AREA"), area->toLongLong()}, {QStringLiteral("QUANTITY"), quantity}});
    db::write(run.db, kSurveyed, {{QStringLiteral("CODE"), code}});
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
    static const CountedUpdate kUpdate(u"IP_CAD_AREA", {{QStringLiteral("BASE"), QStringLiteral(":BASE")}},
                                       u"COD_EMP_ARE = 1 and TP_ARE = 'T' and COD_IPT_ARE = :CODE");
    static const CountedUpdate kResolved = kUpdate.drivenBy(
        QStringLiteral("(%1) S").arg(db::recordsOf(lotAreasByProperty(), u":CODE")), QStringLiteral("T.RDB$DB_KEY = S.REGISTRO"));
    const CountedUpdate& update = run.resolved(lotAreasByProperty()) ? kResolved : kUpdate;
    const std::optional<Reach> reach = update.run(run, {{QStringLiteral("BASE"), base}, {QStringLiteral("CODE"), code}});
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
          .transactions = Transactions::WholeRun,
          .lookupsAhead = {{.lookup = &propertiesByStreet(), .key = [](const RunScope& run) { return run.cell(u"A"); }}}};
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
          .row = setLotBase(),
          .lookupsAhead = {{.lookup = &lotAreasByProperty(), .key = [](const RunScope& run) { return run.cell(u"A"); }}}};
}

}  // namespace conversor::lots
