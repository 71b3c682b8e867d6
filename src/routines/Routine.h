#pragma once

// The roster of conversion routines and the run frame they plug into.
//
// A routine is a roster entry (data) plus small functions. The frame does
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
// A routine never opens files, commits, or touches widgets; it sees the
// run through RunScope.

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "db/Database.h"
#include "routines/Outcome.h"
#include "workbook/Workbook.h"

namespace conversor {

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

// What a routine's work sees: the database, the front end, the count, the
// current workbook row or query item, and the state of this run.
// One RunScope lives for one run, on the run's thread.
class RunScope {
 public:
  RunScope(db::Connection& db, FrontEnd& ui, const Workbook* workbook, QChar decimalSeparator)
      : db(db), ui(ui), workbook_(workbook), decimalSeparator_(decimalSeparator) {}
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  db::Connection& db;
  FrontEnd& ui;

  // The trimmed text of a cell of the current row; column is a letter ("A").
  QString cell(QStringView column) const;
  // The same of another row, for a routine that reads a window's rows ahead
  // (RowWindow); errors do not name it.
  QString cellAt(int row, QStringView column) const;
  // A workbook number: the trimmed cell, its points made commas, converted
  // exactly with the run's decimal separator. An empty or non-numeric cell
  // throws ConversionError ("'' is not a valid floating point value"); the
  // run's error then names the row and the cell.
  Currency currencyCell(QStringView column) const;

  // A field of the current item of a query row source, as text.
  QString field(QStringView name) const;

  // The workbook row, or the 1-based item number of a query row source.
  int row() const { return row_; }
  void showKey(const QString& key) {
    rowKey_ = key;
    ui.setLabel(Label::Label5, key);
  }
  // The key the report names this row by, for a routine that shows none on
  // Label5 (the window's labels stay as they always were).
  void setRowKey(const QString& key) { rowKey_ = key; }
  // What this row did, for the report and the summary; the key is the last
  // one shown or set in this row. A later call replaces an earlier one. A
  // row that reports nothing is counted as skipped; a row undone after
  // skipRowOnDatabaseErrorFromHere() as refused, with the engine's text.
  void outcome(Outcome outcome, const QString& detail = {});
  // Whether anyone reads the outcomes (the run fills a report). A routine
  // that must read the database to tell an outcome, because its update does
  // not say what it reached, reads it only then.
  bool reporting() const { return reporting_; }
  void addToCount(int n = 1) { count_ += n; }
  void setCount(int count) { count_ = count; }
  int count() const { return count_; }
  // The decimal separator of the run's locale.
  QChar decimalSeparator() const { return decimalSeparator_; }

  // From here to the end of the current row, a statement that the database
  // refuses undoes the row and the run goes on with the next one; the list
  // gets the line "Linha 12 ignorada: <the database's text>". Any other
  // failure, and any failure before this mark, still ends the run.
  void skipRowOnDatabaseErrorFromHere() { skipOnDatabaseError_ = true; }

  // Whether the current row is one of a window (RowWindow): its reads were
  // made ahead by the window's open step and its writes are left with the
  // routine's state for the window's send step, not sent.
  bool windowed() const { return windowed_; }

  // The routine's state for this run, made at its first use (from this
  // scope when T can be made from one, else by default) and dropped when
  // the run ends: a second run starts with a fresh one. One per type.
  template <typename T>
  T& state() {
    for (const auto& [type, value] : states_)
      if (type == std::type_index(typeid(T))) return *static_cast<T*>(value.get());
    std::shared_ptr<T> made;
    if constexpr (std::is_constructible_v<T, RunScope&>)
      made = std::make_shared<T>(*this);
    else
      made = std::make_shared<T>();
    states_.emplace_back(std::type_index(typeid(T)), made);
    return *made;
  }

 private:
  friend class RunFrame;
  const Workbook* workbook_;
  QChar decimalSeparator_;
  int row_ = 0;
  int count_ = 0;
  bool skipOnDatabaseError_ = false;
  bool reporting_ = false;
  bool windowed_ = false;
  // This row's key and reported outcome, reset by the frame at each row.
  QString rowKey_;
  std::optional<std::pair<Outcome, QString>> rowOutcome_;
  mutable QString lastCell_;  // the address of the last cell read: errors name it
  const QStringList* fieldNames_ = nullptr;
  const QStringList* item_ = nullptr;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states_;
};

using StepWork = std::function<void(RunScope&)>;

// Where a routine's rows come from.
enum class RowSource : std::uint8_t {
  // The workbook's rows firstRow..lastRow, every one of them, empty or not.
  Workbook,
  // The rows of `query`, read whole before the first item's work: the
  // items' writes and commits cannot disturb the list.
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

// Workbook rows that go to the engine several at a time: through a server
// each statement is a round trip, which costs more than the engine's work
// for a row. A window of rows reads ahead what its rows need, runs each row
// (which leaves its writes instead of sending them) and sends the writes of
// them all as one statement, which the engine applies whole or not at all.
// A window that fails anywhere (its reads, a row, its send, a stop) is run
// again row by row, each row as a unit on its own: errors, refusals and
// what is kept are then exactly those of a run without windows. Only the
// values that generators gave the failed attempt are lost. An embedded
// engine has no round trips to save and runs rows one by one faster, so
// windows are used through a network only (RunOptions::windows).
struct RowWindow {
  // At most this many rows in a window; 0: every row on its own.
  int rows = 0;
  // Before the window's rows run: reads ahead what rows first..last need and
  // returns how many of them, from `first` on, the window takes (at least
  // one). A window must end before a row whose reads would see what an
  // earlier row of it writes.
  std::function<int(RunScope&, int first, int last)> open;
  // After every row of the window ran: sends the writes they left.
  StepWork send;
};

struct Routine {
  std::string_view name;
  std::string_view description;
  RowSource source = RowSource::Workbook;
  int firstRow = 2;
  int lastRow = 0;
  // The select whose rows a Query source walks; `queryFields` are the fields
  // kept of each row (all when empty).
  std::string_view query;
  QStringList queryFields;
  // Once, after the workbook is open and before the first row.
  StepWork start;
  // The work of one row (the frame has shown the row number on Label1 for
  // a workbook row), of one query item, or of the whole run.
  StepWork row;
  Transactions transactions = Transactions::Grouped;
  // Each row sends at most one statement that writes (its writes as one
  // block): the engine applies it whole or not at all, so a row needs no
  // savepoint. The database layer refuses a second one.
  bool rowWritesAtOnce = false;
  // Rows sent several at a time (a workbook row source only).
  RowWindow window;
  // Shown at the end with %1 standing for the count; empty: no message.
  std::string_view closing = "Quantidade %1";

  bool readsWorkbook() const { return source == RowSource::Workbook; }
};

// Every routine of the system, each named once.
std::span<const Routine> allRoutines();
const Routine* findRoutine(QStringView name);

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

 private:
  int row_;
  QString cell_;
  QString workbookPath_;
  RowSource source_;
  bool rowsBeforeKept_ = false;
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

// When a routine's rows go in windows (RowWindow).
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
  // however the run ends.
  OutcomeReport* report = nullptr;
  // A workbook routine starts at this row instead of its first one (0: its
  // first row); outside firstRow..lastRow the run refuses to start.
  int fromRow = 0;
  RunJournal* journal = nullptr;
  // A dry run goes on past failing rows (each undone, listed and reported
  // failed) and stops after this many; 0: no limit.
  int maxErrors = 1000;
  // Told, once the workbook is read and before anything is written, how
  // many non-empty rows lie past the last row the routine reads; false
  // ends the run there (RunError, nothing done). Unset: the run goes on.
  std::function<bool(int rows, int lastRow)> rowsNotRead;
};

// Runs a routine from its start to its end. Throws RunError when it ends by
// an error; by then the work of the failing row is undone and the
// transaction is committed (Grouped) or rolled back (the others): no
// transaction is left open. Returns the count.
int runRoutine(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               const RunOptions& options = {});

}  // namespace conversor
