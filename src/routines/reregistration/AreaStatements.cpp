#include "routines/reregistration/AreaStatements.h"

#include "util/UnitFuncoes.h"

namespace conversor::reregistration {

namespace sql {

namespace {
QString builtAreasOf() {
  return QStringLiteral(" from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ?");
}
}  // namespace

QString countBuiltAreas(QStringView condition) {
  return QStringLiteral("select COUNT(*) as QTD") + builtAreasOf() + condition.toString();
}

QString largestBuiltArea(QStringView condition) {
  return QStringLiteral("select MAX(MEDIDA_ARE) as Medida_are") + builtAreasOf() + condition.toString();
}

QString propertyTotal() {
  return QStringLiteral(
      "select MAX(TOTAREAS_EDIF_IPT) as TOTAREAS_EDIF_IPT from IP_CAD_IPTU where COD_EMP_IPT = 1 and COD_IPT = ?");
}

QString setPropertyTotal(QStringView login) {
  return QStringLiteral("update IP_CAD_IPTU set TOTAREAS_EDIF_IPT = ?, LOGIN_ALT_IPT = '%1' "
                        "where COD_EMP_IPT = 1 and COD_IPT = ?")
      .arg(login);
}

QString insertBuiltArea(const NewArea& area) {
  return QStringLiteral("insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, "
                        "TP_ZNA_ARE, DESCRI_ARE, DTA_CONSTRU_ARE, MEDIDA_ARE, AUTAREAE_ARE, NAUTAREAE_ARE, "
                        "LOGIN_INC_ARE, DTA_INC_ARE) values (1, GEN_ID(GEN_AREAS,1), 'E', ?, '%1', "
                        "'01 - Edificado', '%2', '%3', ?, ?, 0, '%4', '%5') returning COD_ARE")
      .arg(area.zone, area.description, area.constructionDate, area.login, area.inclusionDate);
}

QString insertCharacteristic(const Characteristic& characteristic, QStringView login) {
  return QStringLiteral("INSERT INTO IP_REL_AREAS(COD_EMP_REL,COD_REL,COD_ARE_REL,TP_ARE_REL,COD_CRT_REL,"
                        "COD_DCR_REL,QTD_REL,LOGIN_INC_REL)VALUES ( 1,GEN_ID(GEN_IP_REL_AREAS,1),?,'E',"
                        "'%1','%2','%3','%4' )")
      .arg(characteristic.code, characteristic.value, characteristic.quantity, login);
}

}  // namespace sql

Currency readArea(RunScope& run, QStringView column) { return run.toCurrency(PontoParaVirgula(run.cell(column))); }

Measured readMeasured(RunScope& run, QStringView column, Written written) {
  const QString text = run.cell(column);
  Measured measured{run.toCurrency(PontoParaVirgula(text)), nullptr};
  if (written == Written::AsWritten) {
    measured.written = VirgulaParaPonto(text);
  } else {
    measured.written = measured.value;
  }
  return measured;
}

namespace {

// Opens a select, hands its first row (if any) to `read`, and closes it
// again however the read ends, so that the cached statement can be opened
// by the next row.
template <typename Read>
auto withFirstRow(db::Connection& db, const QString& sql, const db::Params& params, Read read) {
  db::Statement& select = db.statement(sql);
  select.open(params);
  struct Closer {
    db::Statement& statement;
    ~Closer() {
      try {
        statement.close();
      } catch (...) {
        // The error that ended the read is the one to report.
      }
    }
  } closer{select};
  return read(select);
}

}  // namespace

std::optional<QString> firstText(db::Connection& db, const QString& sql, const db::Params& params, QStringView field) {
  return withFirstRow(db, sql, params, [field](db::Statement& s) -> std::optional<QString> {
    if (s.eof()) return std::nullopt;
    return s.text(field);
  });
}

// An aggregate always gives one row; an empty result reads as 0 all the same.
std::int64_t firstInteger(db::Connection& db, const QString& sql, const db::Params& params, QStringView field) {
  return withFirstRow(db, sql, params,
                      [field](db::Statement& s) -> std::int64_t { return s.eof() ? 0 : s.integer(field); });
}

Currency firstCurrency(db::Connection& db, const QString& sql, const db::Params& params, QStringView field) {
  return withFirstRow(db, sql, params,
                      [field](db::Statement& s) -> Currency { return s.eof() ? Currency() : s.currency(field); });
}

std::int64_t insertNewArea(db::Connection& db, const QString& insertSql, const QString& code,
                           const Measured& measured) {
  db::Statement& insert = db.statement(insertSql);
  insert.execute({code, measured.written, measured.written});
  return insert.integer(u"COD_ARE");
}

void insertCharacteristics(db::Connection& db, std::span<const QString> statements, std::int64_t area) {
  for (const QString& statement : statements) db.statement(statement).execute({area});
}

}  // namespace conversor::reregistration
