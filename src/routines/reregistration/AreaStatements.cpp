#include "routines/reregistration/AreaStatements.h"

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

QString insertCharacteristic(const Characteristic& characteristic, QStringView login) {
  return QStringLiteral("INSERT INTO IP_REL_AREAS(COD_EMP_REL,COD_REL,COD_ARE_REL,TP_ARE_REL,COD_CRT_REL,"
                        "COD_DCR_REL,QTD_REL,LOGIN_INC_REL)VALUES ( 1,GEN_ID(GEN_IP_REL_AREAS,1),?,'E',"
                        "'%1','%2','%3','%4' )")
      .arg(characteristic.code, characteristic.value, characteristic.quantity, login);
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

QString insertCharacteristicsAtOnce(std::span<const Characteristic> characteristics, QStringView login) {
  if (characteristics.empty()) return {};
  return QStringLiteral("EXECUTE BLOCK (AREA INTEGER = ?) AS BEGIN\n") +
         characteristicInserts(characteristics, login) + QStringLiteral("END");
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

std::int64_t insertNewArea(db::Connection& db, const QString& insertSql, const QString& code,
                           const Measured& measured) {
  db::Statement& insert = db.statement(insertSql);
  insert.execute({code, measured.written, measured.written});
  return insert.integer(u"COD_ARE");
}

BuiltAreaFacts readBuiltAreaFacts(db::Connection& db, const QString& factsSql, const QString& code) {
  db::Statement& facts = db.statement(factsSql);
  // Every parameter of the statement is the property code.
  facts.openSingleRow(db::Params(static_cast<std::size_t>(factsSql.count(u'?')), code));
  const bool chosen = facts.fieldNames().size() > 3;
  return {.count = facts.integer(u"QTD"),
          .largest = facts.currency(u"Medida_are"),
          .total = facts.currency(u"TOTAREAS_EDIF_IPT"),
          .chosenArea = chosen ? facts.integer(u"COD_ARE") : 0};
}

void insertCharacteristics(db::Connection& db, std::span<const QString> statements, std::int64_t area) {
  for (const QString& statement : statements) db.statement(statement).execute({area});
}

}  // namespace conversor::reregistration
