#pragma once

// The roster of conversion routines: what each one is. The run frame does
// everything else, the same way for every routine:
//
//   open the workbook (when the routine reads one)
//   start    once, before the first row: its own unit of work
//   row      once per workbook row (firstRow..lastRow), per item of a
//            query's result, or once when the routine has no row source;
//            each call is one unit of work
//   commit   in groups of rows, or once at the end (Transactions)
//   closing  the routine's closing text, with its count
//
// A routine never opens files, commits, stops, or touches widgets; it sees
// the run through RunScope.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "db/QueryWalk.h"
#include "routines/RunOptions.h"
#include "routines/RunScope.h"

namespace conversor {

using StepWork = std::function<void(RunScope&)>;

// Where a routine's rows come from.
enum class RowSource : std::uint8_t {
  // The workbook's rows firstRow..lastRow, every one of them, empty or not.
  Workbook,
  // The rows of `query` (or of `orderedTable`), walked as they come,
  // through a transaction of their own that sees the database as it was
  // when the walk began: the items' writes and commits cannot disturb the
  // list.
  Query,
  // None: `row` runs once.
  None,
};

enum class Transactions : std::uint8_t {
  // Rows are committed in groups; a failing row ends the run with the rows
  // before it kept.
  Grouped,
  // The routine's whole run is one transaction: committed at its end, rolled
  // back when it ends by an error.
  WholeRun,
  // The routine's whole run reads in one read-only transaction that sees
  // the database as it was committed when the run started: a report that
  // stays one consistent picture while others write. The engine refuses
  // any write, which ends the run.
  ReadOnlySnapshot,
};

// Rows whose writes go to the engine several at a time: through a server
// each statement is a round trip, which costs more than the engine's work
// for a row. The frame makes ahead the window's keyed reads, runs each row
// (its part kept, not sent) and sends the parts of them all as one block,
// which the engine applies whole or not at all. A window that fails
// anywhere (its reads, a row, its send, a stop) is run again row by row,
// each row as a unit on its own: errors, refusals and what is kept are
// then exactly those of a run without windows. Only the values that
// generators gave the failed attempt are lost. An embedded engine has no
// round trips to save and runs rows one by one faster, so windows are
// used through a network only (RunOptions::windows).
//
// A routine has windows when its rows write one part (rowWritesOnePart)
// and read the database through `read` only.
struct RowWindow {
  // At most this many rows in a window; 0: every row on its own.
  int rows = 0;
  // What the rows read, by the key each names.
  const KeyedRead* read = nullptr;
  // The key of the current row, from its cells or fields alone: what it
  // reads by (RowKey::reads) and what the row takes as RunScope::key(). A
  // window ends before a row whose key an earlier row of it names: that row
  // reads what the earlier one writes. Worked out once per row, windows or
  // not.
  std::function<RowKey(const RunScope&)> key;
};

// A lookup of the rows by a column that no index serves (db::KeyLookup),
// resolved for all the workbook's rows before the first, in one pass over
// its table: only for a lookup that the run itself cannot change (no row
// writes the column, nor the condition's columns, nor adds or removes a
// record it reaches). Without the key tables (a run without the run log),
// or where the engine would not resolve it in one pass, the rows read as
// they always did, and the run says so before its first row.
struct LookupAhead {
  const db::KeyLookup* lookup = nullptr;
  // The key the current row looks up by (empty: none), from its cells
  // alone.
  std::function<QString(const RunScope&)> key;
};

struct Routine {
  std::string_view name;
  std::string_view description;
  RowSource source = RowSource::Workbook;
  int firstRow = 2;
  int lastRow = 0;
  // The last column a workbook row reads ("G"), whether the sheet fills it
  // or not: what is written beside a row for the operator (the failed rows'
  // reason) goes after it. Empty for a routine that reads no workbook.
  QStringView lastColumn;
  // The select whose rows a Query source walks; `queryFields` are the fields
  // kept of each row (all when empty).
  std::string_view query;
  // Or, in place of `query`, a whole table in the order of a column that no
  // index leads, read a slice at a time (db::QueryWalk).
  std::optional<db::OrderedTable> orderedTable;
  QStringList queryFields;
  // Once, after the workbook is open and before the first row.
  StepWork start;
  // The work of one row (the frame has shown the row number on Label1 for
  // a workbook row), of one query item, or of the whole run.
  StepWork row;
  Transactions transactions = Transactions::Grouped;
  // Each row writes at most one part (RunScope::write) and nothing else:
  // the engine applies it whole or not at all, so a row needs no savepoint.
  // The database layer refuses a second write.
  bool rowWritesOnePart = false;
  RowWindow window;
  std::vector<LookupAhead> lookupsAhead;
  // Shown at the end with %1 standing for the count; empty: no message.
  std::string_view closing = "Quantidade %1";
  // The tables whose indexes the routine's statements rely on (names as the
  // catalogue holds them): their statistics are checked before a run
  // (checkIndexStatistics). Given by the roster.
  QStringList indexedTables;

  bool readsWorkbook() const { return source == RowSource::Workbook; }
};

// Every routine of the system, each named once.
std::span<const Routine> allRoutines();
const Routine* findRoutine(QStringView name);

}  // namespace conversor
