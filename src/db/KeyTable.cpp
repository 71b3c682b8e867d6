#include "db/KeyTable.h"

#include <QRegularExpression>
#include <QSet>

#include "db/Reads.h"

namespace conversor::db {

namespace {

// A key of more characters than this is no key of any table of ours; the
// records table's index must hold it within the engine's key size.
constexpr int kKeyCharacters = 200;
// Keys sent per block: each input takes its whole width in the engine's
// input message, which passes no 64 KB.
constexpr int kKeysPerBlock = 50;

// The engine's record number of the table's current record, from its
// record key: the order in which an unordered read meets the records.
QString recordNumber(QStringView alias) {
  const auto byte = [alias](int position) {
    return QStringLiteral("ASCII_VAL(SUBSTRING(%1.RDB$DB_KEY FROM %2 FOR 1))").arg(alias).arg(position);
  };
  return QStringLiteral("(%1 + 256 * %2 + 65536 * %3 + 16777216 * %4 + 4294967296 * %5)")
      .arg(byte(5), byte(6), byte(7), byte(8), byte(3));
}

QString joinedSelect(const KeyLookup& lookup) {
  // The key is cast to the column's own type: the comparison is the
  // column's, in its set and collation, as a row's own read compares.
  QString select = QStringLiteral(
                       "SELECT K.CONSULTA, K.CHAVE, T.RDB$DB_KEY, %1 FROM CONVERSOR_CHAVES K JOIN %2 T ON "
                       "T.%3 = CAST(K.CHAVE AS TYPE OF COLUMN %2.%3) WHERE K.CONSULTA = %4")
                       .arg(recordNumber(u"T"), lookup.table, lookup.column)
                       .arg(lookup.id);
  if (!lookup.condition.isEmpty()) select += QStringLiteral(" AND (%1)").arg(lookup.condition);
  return select;
}

// The most characters a text column holds; 0 for a column of another kind.
int textLength(Connection& db, const KeyLookup& lookup) {
  Cursor column(db,
                QStringLiteral("SELECT F.RDB$FIELD_TYPE AS KIND, F.RDB$CHARACTER_LENGTH AS CHARACTERS FROM "
                               "RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                               "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?"),
                {lookup.table.toUpper(), lookup.column.toUpper()});
  if (column.eof()) return 0;
  const std::int64_t kind = column->integer(u"KIND");
  constexpr std::int64_t kChar = 14, kVarchar = 37;
  return kind == kChar || kind == kVarchar ? int(column->integer(u"CHARACTERS")) : 0;
}

QString withoutTrailingBlanks(QString key) {
  while (!key.isEmpty() && key.back() == u' ') key.chop(1);
  return key;
}

void insertKeys(Connection& db, int lookup, const QStringList& keys) {
  QString inputs, inserts;
  for (int slot = 1; slot <= kKeysPerBlock; ++slot) {
    inputs += QStringLiteral("%1K%2 VARCHAR(%3) CHARACTER SET UTF8 = ?")
                  .arg(slot == 1 ? QString() : QStringLiteral(", "))
                  .arg(slot)
                  .arg(kKeyCharacters);
    inserts += QStringLiteral("IF (K%1 IS NOT NULL) THEN INSERT INTO CONVERSOR_CHAVES (CONSULTA, CHAVE) VALUES (%2, :K%1);\n")
                   .arg(slot)
                   .arg(lookup);
  }
  const QString block = QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN\n%2END").arg(inputs, inserts);
  for (qsizetype first = 0; first < keys.size(); first += kKeysPerBlock) {
    Params params;
    for (qsizetype i = first; i < first + kKeysPerBlock; ++i) params.push_back(i < keys.size() ? Param(keys[i]) : nullptr);
    db.execute(block, params);
  }
}

void forget(Connection& db, int lookup) {
  db.execute(QStringLiteral("DELETE FROM CONVERSOR_CHAVES WHERE CONSULTA = ?"), {lookup});
  db.execute(QStringLiteral("DELETE FROM CONVERSOR_REGISTROS WHERE CONSULTA = ?"), {lookup});
}

}  // namespace

std::vector<std::pair<QString, QString>> keyTableDefinitions() {
  return {
      {QStringLiteral("CONVERSOR_CHAVES"),
       QStringLiteral("CREATE GLOBAL TEMPORARY TABLE CONVERSOR_CHAVES (CONSULTA INTEGER NOT NULL, CHAVE VARCHAR(%1) "
                      "CHARACTER SET UTF8 NOT NULL) ON COMMIT PRESERVE ROWS")
           .arg(kKeyCharacters)},
      {QStringLiteral("CONVERSOR_REGISTROS"),
       QStringLiteral("CREATE GLOBAL TEMPORARY TABLE CONVERSOR_REGISTROS (CONSULTA INTEGER NOT NULL, CHAVE "
                      "VARCHAR(%1) CHARACTER SET UTF8 NOT NULL, REGISTRO CHAR(8) CHARACTER SET OCTETS NOT NULL, "
                      "ORDEM BIGINT NOT NULL) ON COMMIT PRESERVE ROWS")
           .arg(kKeyCharacters)},
      {QStringLiteral("IX_CONVERSOR_REGISTROS"),
       QStringLiteral("CREATE INDEX IX_CONVERSOR_REGISTROS ON CONVERSOR_REGISTROS (CONSULTA, CHAVE)")},
  };
}

bool keyTablesExist(Connection& db) {
  return firstInteger(
      db,
      QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('CONVERSOR_CHAVES', "
                     "'CONVERSOR_REGISTROS')"),
             {}, u"N") == 2;
}

bool indexServes(Connection& db, const KeyLookup& lookup) {
  QString select = QStringLiteral("SELECT 1 FROM %1 T WHERE T.%2 = ?").arg(lookup.table, lookup.column);
  if (!lookup.condition.isEmpty()) select += QStringLiteral(" AND (%1)").arg(lookup.condition);
  QString plan;
  try {
    plan = db.statement(select).plan();
  } catch (const DatabaseError&) {
    return false;
  }
  static const QRegularExpression indexes(QStringLiteral("INDEX \\(([^)]*)\\)"));
  for (auto match = indexes.globalMatch(plan); match.hasNext();) {
    for (const QString& name : match.next().captured(1).split(u',')) {
      const std::optional<QString> leading = firstText(
          db,
          QStringLiteral("SELECT RDB$FIELD_NAME AS F FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? AND "
                         "RDB$FIELD_POSITION = 0"),
          {name.trimmed()}, u"F");
      if (leading && leading->trimmed().compare(lookup.column, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

bool resolveKeys(Connection& db, const KeyLookup& lookup, const QStringList& keys) {
  const QString select = joinedSelect(lookup);
  try {
    // Nested loops would walk the table once per key, as the rows would.
    if (!db.statement(select).plan().contains(QStringLiteral("HASH"))) return false;
  } catch (const DatabaseError&) {
    return false;
  }
  // Keys the records table holds as one (its collation ignores trailing
  // blanks, as every column's does) go in once: a key's records must not
  // come twice.
  const int longest = textLength(db, lookup);
  QStringList distinct;
  QSet<QString> seen;
  for (const QString& key : keys) {
    const QString bare = withoutTrailingBlanks(key);
    if (bare.size() > kKeyCharacters) {
      // Longer than any column of ours: not one of them can reach a record.
      if (longest > 0) continue;
      return false;
    }
    if (longest > 0 && bare.size() > longest) continue;  // reaches no record
    if (seen.contains(bare)) continue;
    seen.insert(bare);
    distinct << bare;
  }
  forget(db, lookup.id);
  try {
    insertKeys(db, lookup.id, distinct);
    db.execute(QStringLiteral("INSERT INTO CONVERSOR_REGISTROS (CONSULTA, CHAVE, REGISTRO, ORDEM) ") + select);
    db.execute(QStringLiteral("DELETE FROM CONVERSOR_CHAVES WHERE CONSULTA = ?"), {lookup.id});
  } catch (const DatabaseError&) {
    forget(db, lookup.id);
    return false;
  }
  return true;
}

QString recordsOf(const KeyLookup& lookup, QStringView key) {
  return QStringLiteral("SELECT R.REGISTRO FROM CONVERSOR_REGISTROS R WHERE R.CONSULTA = %1 AND R.CHAVE = %2")
      .arg(lookup.id)
      .arg(key);
}

QString firstRecordOf(const KeyLookup& lookup, QStringView key, const QString& columns, const QString& alias) {
  QString select = QStringLiteral("(SELECT FIRST 1 %1 FROM CONVERSOR_REGISTROS R JOIN %2 T ON T.RDB$DB_KEY = "
                                  "R.REGISTRO WHERE R.CONSULTA = %3 AND R.CHAVE = %4 AND T.%5 = R.CHAVE")
                       .arg(columns, lookup.table)
                       .arg(lookup.id)
                       .arg(key, lookup.column);
  if (!lookup.condition.isEmpty()) select += QStringLiteral(" AND (%1)").arg(lookup.condition);
  return select + QStringLiteral(" ORDER BY R.ORDEM) ") + alias;
}

}  // namespace conversor::db
