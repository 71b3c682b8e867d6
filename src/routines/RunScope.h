#pragma once

// What a routine's work sees of its run: the database, the front end, the
// count, the current workbook row or query item, its reads and its writes,
// and the state of this run.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "db/BlockPart.h"
#include "db/Database.h"
#include "db/KeyTable.h"
#include "db/NamedStatement.h"
#include "routines/Outcome.h"
#include "routines/RunOptions.h"
#include "workbook/Workbook.h"

namespace conversor {

// A read of one row by one key (a property's code) that the frame makes
// for all the rows of a window at once: through a server one round trip
// where each row took one.
struct KeyedRead {
  // A select of one row whose one input is the key, named `key` (":CODE").
  db::NamedStatement one;
  QString key;
  // A selectable block of `slots` key inputs (null where unused) that
  // returns, for each key given in turn, the row `one` gives.
  QString many;
  int slots = 0;
  // What a row takes of the select's current row.
  std::function<std::any(const db::Statement&)> decode;
  // For a key that only leads to the record the row writes (a registration
  // number, where the row writes its property): that record, from what the
  // read gave, or the empty text for none. A window ends before a row whose
  // record an earlier row of it leads to, as before a key it repeats: that
  // row must see the earlier row's write.
  std::function<QString(const std::any&)> leadsTo;
  // The same read through the key tables (db::KeyTable), used in its place
  // once the run has resolved `through` for its rows (Routine::lookupsAhead):
  // a key it reaches no index serves, and the plain read would read a whole
  // table per row. Its decode gives what `decode` gives.
  const db::KeyLookup* through = nullptr;
  std::shared_ptr<const KeyedRead> resolved;
};

// A row's key: what it reads by and shows, and whether it reads by it at
// all (an empty code skips the row before any read).
struct RowKey {
  QString key;
  bool reads = false;
};

// What one row (or query item, or the start step) is and did: made afresh
// by the frame for each row, so that nothing of one row reaches the next,
// and read by it once the row is done. A window keeps its rows' states
// until its block is sent, then records them.
struct RowState {
  // The workbook row, the 1-based item of a query, 1 for the one run of a
  // routine without rows, 0 for the start step.
  int row = 0;
  const QStringList* item = nullptr;  // a query item's fields, in RunScope::field's names
  // The row's key (RowWindow::key), worked out once by the frame.
  RowKey key;
  // What the report names the row by, and what the row did.
  QString reportKey;
  std::optional<std::pair<Outcome, QString>> outcome;
  QString lastCell;  // the address of the last cell read: errors name it
  bool skipOnDatabaseError = false;
};

// A state of a routine's own (RunScope::state<T>) and how to copy it.
struct RoutineState {
  std::type_index type;
  std::shared_ptr<void> value;
  std::function<std::shared_ptr<void>(const void*)> copy;  // null: T cannot be copied
};

// What a run's work has changed besides the database: its count and the
// routine's states. A window keeps a copy to go back to when it runs again
// row by row.
struct RunStates {
  int count = 0;
  std::vector<RoutineState> states;
};

// Where the current row's reads and writes go, set by the course that runs
// it: a window's reads made ahead, by key (null: the row reads now), and
// where its one part goes (null: sent at once).
struct RowRoute {
  const QHash<QString, std::any>* readAhead = nullptr;
  std::function<void(db::BlockPart)> writes;
};

// One RunScope lives for one run, on the run's thread.
class RunScope {
 public:
  RunScope(db::Connection& db, FrontEnd& ui, const Workbook* workbook, QChar decimalSeparator)
      : db(db), ui(ui), workbook_(workbook), decimalSeparator_(decimalSeparator) {}
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  // For the reads a routine makes itself and the writes of a routine whose
  // row writes several statements; a routine with windows reads through
  // read() and writes through write() only.
  db::Connection& db;
  FrontEnd& ui;

  // The trimmed text of a cell of the current row; column is a letter ("A").
  QString cell(QStringView column) const;
  // A workbook number: the trimmed cell, its points made commas, converted
  // exactly with the run's decimal separator. An empty or non-numeric cell
  // throws ConversionError ("'' is not a valid floating point value"); the
  // run's error then names the row and the cell.
  Currency currencyCell(QStringView column) const;

  // A field of the current item of a query row source, as text.
  QString field(QStringView name) const;

  // The workbook row, or the 1-based item number of a query row source.
  int row() const { return row_->row; }
  // The row's key as the routine's RowWindow::key gave it, worked out once
  // before the row: the key a window groups the row by is the one it reads
  // by. Empty for a routine without one.
  const QString& key() const { return row_->key.key; }
  void showKey(const QString& key);
  // The key the report names this row by, for a routine that shows none on
  // Label5 (the window's labels stay as they always were).
  void setRowKey(const QString& key) { row_->reportKey = key; }
  // What this row did, for the report and the summary; the key is the last
  // one shown or set in this row. A later call replaces an earlier one. A
  // row that reports nothing is counted as skipped; a row undone after
  // skipRowOnDatabaseErrorFromHere() as refused, with the engine's text.
  void outcome(Outcome outcome, const QString& detail = {});
  void addToCount(int n = 1) { count_ += n; }
  void setCount(int count) { count_ = count; }
  int count() const { return count_; }
  // The decimal separator of the run's locale.
  QChar decimalSeparator() const { return decimalSeparator_; }

  // From here to the end of the current row, a statement that the database
  // refuses undoes the row and the run goes on with the next one; the list
  // gets the line "Linha 12 ignorada: <the database's text>". Any other
  // failure, and any failure before this mark, still ends the run.
  void skipRowOnDatabaseErrorFromHere() { row_->skipOnDatabaseError = true; }

  // The row of `read` for `key`: read now, or made ahead by the frame for
  // the row's window (by the row's key()).
  // Whether the run resolved the lookup for its rows before the first
  // (Routine::lookupsAhead): the key tables then hold what each row's key
  // reaches, and the row reads through them (db::recordsOf).
  bool resolved(const db::KeyLookup& lookup) const { return resolvedLookups_.contains(lookup.id); }
  // The read a row makes in place of `read`: its resolved form once the
  // run has resolved what it reads through.
  const KeyedRead& formOf(const KeyedRead& read) const {
    return read.through != nullptr && read.resolved && resolved(*read.through) ? *read.resolved : read;
  }

  template <typename T>
  T read(const KeyedRead& read, const QString& key) {
    return std::any_cast<T>(readByKey(read, key));
  }
  // What the row writes, given once per row by a routine whose rows write
  // one part (Routine::rowWritesOnePart): the frame sends it at once, or
  // with the parts of the other rows of its window.
  void write(db::BlockPart part);

  // The routine's state for this run, made at its first use (from this
  // scope when T can be made from one, else by default) and dropped when
  // the run ends: a second run starts with a fresh one. One per type. The
  // frame keeps a copy aside before a window, to go back to when the window
  // runs again row by row.
  template <typename T>
  T& state() {
    for (const RoutineState& state : states_)
      if (state.type == std::type_index(typeid(T))) return *static_cast<T*>(state.value.get());
    std::shared_ptr<T> made;
    if constexpr (std::is_constructible_v<T, RunScope&>)
      made = std::make_shared<T>(*this);
    else
      made = std::make_shared<T>();
    RoutineState state{std::type_index(typeid(T)), made, nullptr};
    if constexpr (std::is_copy_constructible_v<T>)
      state.copy = [](const void* value) -> std::shared_ptr<void> {
        return std::make_shared<T>(*static_cast<const T*>(value));
      };
    states_.push_back(std::move(state));
    return *made;
  }

 // The frame's side: the row the scope is on (which must outlive its use
  // here; the next call replaces it, and reads and writes go their usual
  // way again) and, for a window's row, where its reads and writes go.
  void on(RowState& row) {
    row_ = &row;
    route_ = {};
  }
  void route(RowRoute route) { route_ = std::move(route); }
  // Back on no row, as before the first.
  void offRow() {
    row_ = &noRow_;
    route_ = {};
  }
  void resolvedAhead(const db::KeyLookup& lookup) { resolvedLookups_.insert(lookup.id); }
  // The names of a query item's fields, for field(); they outlive the walk.
  void walkFields(const QStringList* names) { fieldNames_ = names; }
  // A copy of the count and the routine's states, and a return to one (a
  // copy again: the same window may go back more than once). Throws
  // std::logic_error for a state that cannot be copied.
  RunStates keepStates() const;
  void restoreStates(const RunStates& kept);

 private:
  std::any readByKey(const KeyedRead& read, const QString& key);

  const Workbook* workbook_;
  QChar decimalSeparator_;
  int count_ = 0;
  RowState* row_ = &noRow_;
  RowState noRow_;  // before the first row and after the last
  RowRoute route_;
  const QStringList* fieldNames_ = nullptr;
  std::vector<RoutineState> states_;
  QSet<int> resolvedLookups_;
};

}  // namespace conversor
