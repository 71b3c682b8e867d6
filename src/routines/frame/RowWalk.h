#pragma once

// The rows a run walks: a workbook's rows, a query's items read as they
// come (a window's worth ahead, never the whole list), or the one run of a
// routine without rows.

#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "db/QueryWalk.h"
#include "routines/Routine.h"

namespace conversor {

class RowWalk {
 public:
  // The workbook's rows from `fromRow` (0: the routine's first) to the
  // routine's last. The rows past the sheet's last used row hold nothing:
  // they count neither in the progress nor in the report, unless a routine
  // says it did more there than skip an empty row.
  RowWalk(const Routine& routine, const Workbook& workbook, int fromRow);
  // The items of the routine's query, read in a snapshot of its own or in
  // the connection's transaction, from item `fromItem` (0: the first): a
  // run that goes on after a stopped one passes over the items it
  // committed, and numbers the others as that run did. Throws "Field 'X'
  // not found" for a kept field the query lacks.
  RowWalk(const Routine& routine, db::Connection& db, bool ownSnapshot, int fromItem);
  // The one run of a routine without rows.
  RowWalk() = default;

  int first() const { return first_; }
  // How many rows or items the progress counts, and how many of them are
  // done before the walk's first.
  int total() const { return total_; }
  int doneBefore() const { return source_ == RowSource::Query ? first_ - 1 : 0; }
  // Whether row (or item) n is there; an item is read from the query when
  // first asked for.
  bool has(int n);
  // A fresh state for row n, which has(n) said is there.
  RowState state(int n) const;
  // Whether the row is one the report and the progress count: a row up to
  // the sheet's last used one, or past it a row that did more than skip.
  bool counts(const RowState& row) const;
  // The progress once row n is done; nothing for a row past the sheet's
  // last used one.
  std::optional<int> progressAfter(int n) const;
  // Row n is done: an item is not read again.
  void done(int n);
  // The names field() finds a query item's fields by.
  const QStringList* fieldNames() const { return source_ == RowSource::Query ? &names_ : nullptr; }
  // Ends a query's read (its snapshot); the items read stay.
  void close() { query_.reset(); }

 private:
  RowSource source_ = RowSource::None;
  int first_ = 1;
  int last_ = 1;     // the last row to walk
  int dataEnd_ = 1;  // the last row that holds data
  int total_ = 1;
  std::optional<db::QueryWalk> query_;
  QStringList names_;
  std::vector<int> kept_;  // the query's columns kept, in names_' order
  std::deque<QStringList> items_;  // read and not yet done, the first of them item itemsFrom_
  int itemsFrom_ = 1;
};

// How many non-empty rows of the sheet lie past the routine's last row.
int rowsPastLast(const Routine& routine, const Workbook& workbook);

}  // namespace conversor
