/*
 * Finds the keys the run's rows will look up and has them resolved together before the first row
 * is run. For each lookup without a serving index, it walks the rows once, gathers their distinct
 * keys and hands them to the database layer. Success is marked in the scope; otherwise the
 * operator gets a notice with the table's size and a ready index statement.
 */
#include "routines/frame/LookupsAhead.h"

#include <QCoreApplication>
#include <QSet>

#include "db/KeyTable.h"
#include "db/Reads.h"

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(LookupsAhead)
};

// What the operator is told of a lookup left to the rows: the table's
// size, and the index a database administrator can add (the program never
// adds one).
QString slowLookupText(db::Connection& db, const db::KeyLookup& lookup, bool keyTables) {
  const std::int64_t records =
      db::firstInteger(db, QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(lookup.table), {}, u"N");
  // Table Clientes and column nome give CREATE INDEX IX_CLIENTES_NOME ON CLIENTES (NOME);
  const QString index = QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2);")
                            .arg(lookup.table.toUpper(), lookup.column.toUpper());
  return (keyTables ? Texts::tr("Each row reads the whole of %1 (%2 records) to find its %3, which no index serves. "
                                "A database administrator can add one: %4")
                    : Texts::tr("Each row reads the whole of %1 (%2 records) to find its %3, which no index serves: "
                                "without the run log the program has no key tables to find them all at once. A "
                                "database administrator can add an index: %4"))
      .arg(lookup.table, QString::number(records), lookup.column, index);
}

}  // namespace

void resolveLookupsAhead(const Routine& routine, db::Connection& db, RunScope& scope, RowWalk& walk,
                         const RunOptions& options) {
  if (routine.lookupsAhead.empty()) return;
  const bool keyTables = db::keyTablesExist(db);
  for (const LookupAhead& ahead : routine.lookupsAhead) {
    // A database whose own index serves the lookup needs none of this.
    if (db::indexServes(db, *ahead.lookup)) continue;
    bool resolved = false;
    if (keyTables) {
      QStringList keys;
      QSet<QString> seen;
      // The rows are only looked at here: done() is not called on the walk, so the run can start
      // again from first().
      for (int n = walk.first(); walk.has(n); ++n) {
        RowState row = walk.state(n);
        scope.on(row);
        const QString key = ahead.key(scope);
        // Empty keys are passed over and repeats dropped: rows with A, B, A and an empty key leave
        // A, B.
        if (!key.isEmpty() && !seen.contains(key)) {
          seen.insert(key);
          keys << key;
        }
      }
      // The row states lived only inside the loop, so the scope must let go of the last one before
      // it is used again.
      scope.offRow();
      resolved = db::resolveKeys(db, *ahead.lookup, keys);
    }
    if (resolved)
      scope.resolvedAhead(*ahead.lookup);
    else if (options.notice)
      options.notice(slowLookupText(db, *ahead.lookup, keyTables));
  }
}

}  // namespace conversor
