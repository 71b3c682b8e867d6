#pragma once

// The rows a routine walks item by item, read as the walk goes: never the
// whole list at once, in our memory or in the engine's.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "db/Database.h"

namespace conversor::db {

// A table walked in the order of a column that no index leads, where the
// table's key leads with a group column (the company) and goes on with
// that column. Identifiers of our own routines, never outside input. The
// columns may be of any type the engine compares: the groups and the end of
// each slice are bound back as they were read (Statement::value), never as
// display text.
struct OrderedTable {
  QString table;
  QString group;
  QString order;
  QStringList fields;  // the fields each row gives
};

class QueryWalk {
 public:
  // How many rows of each group one slice of an ordered table holds at most.
  static constexpr int kSliceRows = 10000;
  // More groups than this, and the ordered table is sorted whole instead:
  // each slice names every group.
  static constexpr int kMostGroups = 64;

  // The rows of one select, through one cursor.
  QueryWalk(Connection& db, const QString& select, bool ownSnapshot);
  // The rows of a table in the ascending order of `order`, rows of equal
  // order in the ascending order of `group`. The engine sorts a select in
  // its memory up to a limit of its own (64 MB), so a select ordered by the
  // column sorts the whole table there first. Here each group is walked
  // through the key instead, a slice at a time: a slice ends at the least
  // of the groups' sliceRows-th value past where the last one ended, so
  // that the engine sorts at most sliceRows rows of each group at once and
  // compares by the column's own collation, and rows of equal order fall in
  // one slice.
  QueryWalk(Connection& db, OrderedTable table, bool ownSnapshot, int sliceRows = kSliceRows);
  ~QueryWalk();
  QueryWalk(const QueryWalk&) = delete;
  QueryWalk& operator=(const QueryWalk&) = delete;

  // ownSnapshot: the walk reads in a snapshot of its own, which the
  // connection's commits do not end and its writes do not reach; else in
  // the explicit transaction.

  // How many rows the walk gives, counted in the walk's own view.
  int count();

  bool eof() const;
  void next();
  QStringList fieldNames() const;
  QString textAt(int index) const;

 private:
  QueryWalk(Connection& db, bool ownSnapshot, QString countSql);
  void openSlice();
  Cursor open(const QString& sql, const Params& params);

  Connection& db_;
  std::optional<Snapshot> snapshot_;  // before the cursor: it outlives it
  QString countSql_;

  // An ordered table's slices.
  std::optional<OrderedTable> table_;
  int sliceRows_ = kSliceRows;
  // As read (Statement::value), bound back typed.
  std::vector<Param> groups_;
  std::optional<Param> sliceStart_;  // the last slice's end; none before the first
  bool lastSlice_ = false;

  std::optional<Cursor> cursor_;
};

}  // namespace conversor::db
