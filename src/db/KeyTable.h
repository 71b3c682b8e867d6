#pragma once

// Lookups by a column that no index serves, resolved for many keys at once.
//
// Read one key at a time, such a lookup reads the whole table for every
// key: a run's time then grows with its rows times the table. Put in a
// table of their own, the keys meet the table in one joined statement that
// the engine runs by hashing, one pass over the table for them all, with
// its own comparisons in the column's own collation. What each key reaches
// is kept in the records table (the engine's record keys, in the order an
// unordered read meets them), which a row's statement then joins by its
// key: a few fetches where it read a table.
//
// Both tables are global temporary tables, made once in a database beside
// the run log (and left out with it): what one attachment puts in them no
// other sees, and they hold it until that attachment ends.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "db/Database.h"

namespace conversor::db {

// The key tables' names and how to make them, in the order they are made.
std::vector<std::pair<QString, QString>> keyTableDefinitions();
bool keyTablesExist(Connection& db);

// The records of `table` whose `column` equals a key and that meet
// `condition` (written with the table's own column names, no inputs). A
// condition on a column that an index leads and that every record shares
// (the company) is written so that no index serves it (COD_EMP_X + 0 = 1):
// the engine would otherwise walk that index once per key in place of
// hashing.
struct KeyLookup {
  int id = 0;  // tells the lookups of one run apart in the records table
  QString table;
  QString column;
  QString condition;
};

// Whether the engine reads the lookup's records for one key through an
// index that the key's column leads (as its plan says): then each row
// finds them at once, and nothing need be resolved ahead.
bool indexServes(Connection& db, const KeyLookup& lookup);

// Puts the keys in the key table and the records they reach in the records
// table, replacing what an earlier resolution of the same lookup left
// there; one statement reads the table once. A key longer than a text
// column holds reaches nothing and is left out. False, with nothing kept,
// when the engine would not run the lookup as one pass (its plan), or
// refused it (a key the column's type cannot take): the caller then reads
// row by row, which meets that key's error where the row reads it.
bool resolveKeys(Connection& db, const KeyLookup& lookup, const QStringList& keys);

// A select of the engine's record keys (REGISTRO) that `key` reaches, as
// resolved, in no particular order; `key` is the statement's text for the
// key (":CODE"). The records table is R.
QString recordsOf(const KeyLookup& lookup, QStringView key);

// The first record (the one an unordered read meets first) of the lookup's
// table that `key` reaches, as a derived table of one row named `alias`
// with the given columns ("T.COD_IPT"; T is the table), or of none; the
// lookup's own conditions kept, so that a record key given since to
// another record leads nowhere: "(select first 1 ... ) P". `key` appears
// once in the text.
QString firstRecordOf(const KeyLookup& lookup, QStringView key, const QString& columns, const QString& alias);

}  // namespace conversor::db
