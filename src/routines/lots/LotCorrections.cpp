#include <optional>

#include "db/Reads.h"
#include "routines/lots/Lots.h"
#include "util/UnitFuncoes.h"

namespace conversor::lots {

namespace {

constexpr int kZoneWidth = 5;
constexpr int kBlockWidth = 5;
constexpr int kPropertyWidth = 9;

// The zone update of one street. The neighbourhoods and the block are
// conditions on the property; each listed neighbourhood is a parameter of
// its own, so the statement text depends only on how many there are.
QString zoneUpdate(qsizetype neighbourhoods, bool narrowedToBlock) {
  QString sql = QStringLiteral(
      "update IP_CAD_AREAS set COD_ZNA_ARE = ?, LOGIN_ALT_ARE = '#RECADA#' "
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

}  // namespace

StepWork setStreetZones() {
  return [](RunScope& run) {
    const QString street = run.cell(u"A");
    const QString zone = ZerosAEsquerda(kZoneWidth, run.cell(u"D"));
    const QString blocks = run.cell(u"E");
    const QString neighbourhoodList = run.cell(u"F");
    run.showKey(street);
    if (street.isEmpty()) return;

    db::Params params{zone, street};
    if (!neighbourhoodList.isEmpty()) {
      for (const QString& neighbourhood : neighbourhoodList.split(u',')) params.emplace_back(Trim(neighbourhood));
    }
    const qsizetype neighbourhoods = qsizetype(params.size()) - 2;
    if (blocks.isEmpty()) {
      run.db.execute(zoneUpdate(neighbourhoods, false), params);
      return;
    }
    // Every comma ends a block, the last one too: "12," updates block 12 and
    // then block 00000. An empty piece is block zero, never dropped.
    const QString sql = zoneUpdate(neighbourhoods, true);
    for (const QString& block : blocks.split(u',')) {
      db::Params withBlock = params;
      withBlock.emplace_back(ZerosAEsquerda(kBlockWidth, block));
      run.db.execute(sql, withBlock);
    }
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
    if (run.cell(u"A").isEmpty()) return;
    const std::optional<QString> area = db::firstText(
        run.db,
        QStringLiteral("select COD_ARE from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'T' and COD_IPT_ARE = ?"),
        {code}, u"COD_ARE");
    // Without a lot area there is nothing to hang the characteristic on, and
    // marking the property as surveyed would claim a survey that left no
    // trace: the row is passed over whole.
    if (!area) return;
    const Currency quantity = run.currencyCell(u"E");
    run.db.execute(QStringLiteral("INSERT INTO IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, "
                                  "COD_CRT_REL, COD_DCR_REL, QTD_REL, LOGIN_INC_REL) VALUES (1, "
                                  "GEN_ID(GEN_IP_REL_AREAS,1), ?, 'T', '7010', '0001', ?, 'RECADASTRA')"),
                   {area->toLongLong(), quantity});
    run.db.execute(QStringLiteral("update IP_CAD_IPTU set COD_STR_IPT = '0002' where COD_EMP_IPT = 1 and COD_IPT = ?"),
                   {code});
  };
}

StepWork setLotBase() {
  return [](RunScope& run) {
    if (run.cell(u"A").isEmpty()) return;
    const QString base = run.cell(u"B").left(1);
    // The base workbook holds the codes as the registry writes them: no
    // zeros are added, so a shortened code matches nothing.
    const QString code = run.cell(u"A");
    run.db.execute(QStringLiteral("update IP_CAD_AREA set BASE = ? where COD_EMP_ARE = 1 and TP_ARE = 'T' "
                                  "and COD_IPT_ARE = ?"),
                   {base, code});
  };
}

}  // namespace conversor::lots
