/*
 * Reads the index statistics the optimizer goes by, recomputes them and fetches the plan chosen
 * for a statement. A name compared with the catalogue is bound as a value, while one written into
 * a statement's text goes through sqlName first. The two functions that use the engine's handles
 * directly attach the connection if needed and pass an engine failure to its raise(). One works in
 * a transaction of its own, the other prepares in the connection's.
 */
#include "db/IndexStatistics.h"

#include <QRegularExpression>

#include "db/EngineHandles.h"
#include "db/Reads.h"

namespace conversor::db {

namespace {

// A name as SQL takes it: as it stands when it reads the same unquoted,
// else in double quotes (a lower-case or spaced name keeps its spelling).
QString sqlName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
  if (plain.match(name).hasMatch()) return name;
  // Quotes inside the name are doubled: My"Ix becomes "My""Ix".
  return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

}  // namespace

std::vector<IndexStatistics> indexStatistics(Connection& db, const QStringList& tables) {
  // The key's columns come out in their order: LIST follows the order of
  // the rows it is given.
  static const QString kIndexes = QStringLiteral(
      "select trim(I.RDB$INDEX_NAME) as INDICE, coalesce(I.RDB$UNIQUE_FLAG, 0) as UNICO, "
      "iif(coalesce(I.RDB$STATISTICS, 0) > 0, cast(1 / I.RDB$STATISTICS + 0.5 as bigint), 0) as CHAVES, "
      "(select list(trim(S.RDB$FIELD_NAME), ', ') from (select S2.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS S2 "
      "where S2.RDB$INDEX_NAME = I.RDB$INDEX_NAME order by S2.RDB$FIELD_POSITION) S) as COLUNAS "
      "from RDB$INDICES I where I.RDB$RELATION_NAME = ? and coalesce(I.RDB$INDEX_INACTIVE, 0) = 0 "
      "order by I.RDB$INDEX_NAME");
  std::vector<IndexStatistics> indexes;
  for (const QString& table : tables) {
    // The name is matched as data, so it carries no quotes. An unknown table adds nothing, and one
    // listed twice adds its indexes twice.
    for (Cursor row(db, kIndexes, {table}); !row.eof(); row.next()) {
      indexes.push_back({.index = row->text(u"INDICE"),
                         .table = table,
                         .columns = row->text(u"COLUNAS"),
                         .unique = row->integer(u"UNICO") == 1,
                         .keysWhenComputed = row->integer(u"CHAVES")});
    }
  }
  return indexes;
}

std::int64_t rowsUpTo(Connection& db, const QString& table, std::int64_t cap) {
  // With a cap of 1000, a table of 5000 rows gives 1000 and one of 30 gives 30, so a result equal
  // to the cap means "at least that many".
  return firstInteger(db,
                      QStringLiteral("select count(*) as N from (select first %1 1 as X from %2)")
                          .arg(cap)
                          .arg(sqlName(table)),
                      {}, u"N");
}

QString recomputeStatement(const QString& index) {
  return QStringLiteral("SET STATISTICS INDEX %1;").arg(sqlName(index));
}

void recomputeStatistics(Connection& db, const QString& index) {
  if (!db.attached()) db.attach();
  Connection::Handles& h = db.handles();
  // No closing ';' here, unlike recomputeStatement(): it belongs to script tools, not to the
  // statement the engine parses.
  const QByteArray sql = QStringLiteral("SET STATISTICS INDEX %1").arg(sqlName(index)).toUtf8();
  try {
    // Its owner rolls it back when the engine refuses.
    Owned<fb::ITransaction> own(h.attachment->startTransaction(&h.status.wrapper, 0, nullptr));
    h.attachment->execute(&h.status.wrapper, own.get(), static_cast<unsigned>(sql.size()), sql.constData(),
                          static_cast<unsigned>(h.dialect), nullptr, nullptr, nullptr, nullptr);
    own->commit(&h.status.wrapper);
    // Only after the commit has succeeded: let go earlier, a commit that throws would leave the
    // transaction with no owner to roll it back.
    ended(own);
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

QString statementPlan(Connection& db, const QString& sql) {
  if (!db.attached()) db.attach();
  Connection::Handles& h = db.handles();
  try {
    const Owned<fb::IStatement> prepared = h.prepare(sql.toUtf8(), h.transaction.get());
    const char* plan = prepared->getPlan(&h.status.wrapper, false);
    // Copied while the prepared statement, which owns the plan's text, is still alive. A null plan
    // gives an empty string.
    return QString::fromUtf8(plan != nullptr ? plan : "").trimmed();
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

}  // namespace conversor::db
