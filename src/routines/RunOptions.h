#pragma once

// What a run is given and what it answers: its front end, its options, its
// journal, and the error it ends by.

#include <QChar>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "db/Database.h"
#include "routines/Outcome.h"

namespace conversor {

struct Routine;
enum class RowSource : std::uint8_t;

// The window's controls that a routine sets.
enum class Label { Label1, Label2, Label4, Label5 };

// What the frame needs of its front end (the window or the command line).
// Called on the run's own thread; the front end forwards as it needs.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void setLabel(Label label, const QString& text) = 0;
  virtual void addListLine(const QString& line) = 0;
  // How many lines the list holds now, those of earlier runs in the same
  // window included.
  virtual int listLineCount() const = 0;
  // A modal message with an OK button; returns when the user has confirmed.
  virtual void showMessage(const QString& text) = 0;
  // Rows handled so far of `total` (0 when unknown); called once per row:
  // the front end decides how often it redraws.
  virtual void progress(int done, int total) {
    (void)done;
    (void)total;
  }
};

// A run that ended by an error: the error's own text, with where it happened.
class RunError : public Error {
 public:
  RunError(const QString& message, int row, QString cell, QString workbookPath, RowSource source)
      : Error(message),
        row_(row),
        cell_(std::move(cell)),
        workbookPath_(std::move(workbookPath)),
        source_(source) {}
  int row() const { return row_; }  // 0 when no row was being handled
  // The address of the cell whose value failed ("E57"), if the error is
  // about one: a value the engine refused names none.
  const QString& cell() const { return cell_; }
  const QString& workbookPath() const { return workbookPath_; }
  // "text (row 57, cell E57 of /path/file.xls)", "text (item 12)"; the
  // text alone for an error before the first row.
  QString withPlace() const;
  // Whether every row before row() is committed and the error was the
  // row's own (its values, its statements): only then may a run go on from
  // that row. Not so after a failed commit, a lost connection, or an undo
  // that failed.
  bool rowsBeforeKept() const { return rowsBeforeKept_; }
  void setRowsBeforeKept(bool kept) { rowsBeforeKept_ = kept; }
  // Whether the run ended because the attachment is gone (db::ConnectionLost):
  // the fault is not the row's, and what the last commit held is unknown.
  bool connectionLost() const { return connectionLost_; }
  void setConnectionLost(bool lost) { connectionLost_ = lost; }

 private:
  int row_;
  QString cell_;
  QString workbookPath_;
  RowSource source_;
  bool rowsBeforeKept_ = false;
  bool connectionLost_ = false;
};

// Told what each commit of a run covers, inside the transaction and just
// before the commit: what it writes there is committed with the rows it
// speaks of, or not at all. Not told by a run that cannot write
// (ReadOnlySnapshot).
class RunJournal {
 public:
  virtual ~RunJournal() = default;
  // Every row (or query item) up to `lastRow` is done once this commit
  // goes through.
  virtual void committing(db::Connection& db, int lastRow) = 0;
};

// When the frame folds the writes of consecutive rows into windows
// (RowWindow).
enum class RowWindows : std::uint8_t { ThroughNetwork, Always, Never };

struct RunOptions {
  QChar decimalSeparator = u',';
  RowWindows windows = RowWindows::ThroughNetwork;
  // Grouped commits: at most this many rows or this many milliseconds.
  int commitEveryRows = 5000;
  int commitEveryMs = 1000;
  // Everything the run does, in one transaction rolled back at its end
  // whatever happens: the database is left as it was.
  bool dryRun = false;
  // When set, the frame fills it with every row's outcome and the summary,
  // however the run ends. Unset, the run reports all the same (its routines
  // read what they read to tell their outcomes) to a report of its own.
  OutcomeReport* report = nullptr;
  // A workbook routine starts at this row instead of its first one (0: its
  // first row); outside firstRow..lastRow the run refuses to start
  // (checkFromRow).
  int fromRow = 0;
  // A query routine starts at this item of its walk instead of its first
  // one (0: its first), the items before it read and passed over: a run
  // going on after one that stopped. Items are counted in the walk's order
  // in the database as it is now.
  int fromItem = 0;
  RunJournal* journal = nullptr;
  // Set (by a signal handler, another thread) when the user asks the run to
  // stop: the frame stops before its next row, item or window, keeping
  // what is done, and ends with the error "Stopped by the user".
  const std::atomic<bool>* stop = nullptr;
  // A dry run goes on past failing rows (each undone, listed and reported
  // failed) and stops after this many; 0: no limit.
  int maxErrors = 1000;
  // Told, once the workbook is read and before anything is written, how
  // many non-empty rows lie past the last row the routine reads; false
  // ends the run there (RunError, nothing done). Unset: the run goes on.
  std::function<bool(int rows, int lastRow)> rowsNotRead;
  // Told, once before the first row, what the operator should know of how
  // the run will go (a lookup that will read a whole table per row). Unset:
  // not told.
  std::function<void(const QString& text)> notice;
  // Before the run, recompute the statistics of the indexes it reads by
  // where they no longer fit their tables (checkIndexStatistics); never in
  // a dry run, which leaves the database as it was.
  bool recomputeStatistics = false;
};

// Whether a run of the routine can start at `fromRow` (0: its first row,
// always).
enum class FromRow : std::uint8_t { Fits, NoWorkbook, OutsideRows };
FromRow checkFromRow(const Routine& routine, int fromRow);

// Runs a routine from its start to its end. Throws RunError when it ends by
// an error; by then the work of the failing row is undone and the
// transaction is committed (Grouped) or rolled back (the others): no
// transaction is left open. Returns the count.
int runRoutine(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               const RunOptions& options = {});

}  // namespace conversor
