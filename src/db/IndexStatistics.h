#pragma once

// What the engine's optimizer knows of a table's indexes, and the plan it
// chooses with it. Firebird computes an index's selectivity when the index
// is made and when asked (SET STATISTICS INDEX), never as rows come: an
// index made on an empty table says 0 (every key unique) however full the
// table becomes, and the optimizer then trusts it beside any other index.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "db/Database.h"

namespace conversor::db {

struct IndexStatistics {
  QString index;
  QString table;
  QString columns;  // "COD_EMP_FDT, COD_PRO_FDT", in the key's order
  bool unique = false;
  // The distinct keys the table held when the statistics were last
  // computed (1 / RDB$STATISTICS, rounded); 0 when they say selectivity 0:
  // computed on an empty table, or never.
  std::int64_t keysWhenComputed = 0;
};

// The active indexes of `tables` (names as the catalogue holds them), table
// by table in the order given, each table's by name. A table the database
// lacks has none. Throws DatabaseError.
std::vector<IndexStatistics> indexStatistics(Connection& db, const QStringList& tables);

// How many rows `table` holds, counted no further than `cap`: the count
// stops there, so it costs at most `cap` records read whatever the table's
// size. Throws DatabaseError (a table the database lacks).
std::int64_t rowsUpTo(Connection& db, const QString& table, std::int64_t cap);

// The statement that recomputes an index's statistics, as a database
// administrator would type it: "SET STATISTICS INDEX IX_NAME;" (the name
// quoted where it is not a plain upper-case name).
QString recomputeStatement(const QString& index);

// Recomputes an index's statistics (SET STATISTICS INDEX), in a
// transaction of its own committed at once; outside the explicit
// transaction, which it leaves alone. Only the table's owner or an
// administrator may: the engine's refusal is thrown as DatabaseError, with
// its own text.
void recomputeStatistics(Connection& db, const QString& index);

// The plan the engine chooses for `sql` as things stand (prepared, never
// run), as the engine words it: "PLAN (T INDEX (IX_A, PK_T))". Throws
// DatabaseError on a statement the engine refuses.
QString statementPlan(Connection& db, const QString& sql);

}  // namespace conversor::db
