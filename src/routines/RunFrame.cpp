#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>

#include "db/BlockPart.h"
#include "db/Reads.h"
#include "routines/Routine.h"
#include "util/Stop.h"

namespace conversor {

namespace {

// The run's own texts (its errors), under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RunFrame)
};

QString errorText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->message();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return Texts::tr("Out of memory");
  return QString::fromLocal8Bit(e.what());
}

QString text(std::string_view view) { return QString::fromUtf8(view.data(), qsizetype(view.size())); }

}  // namespace

// An error before the first row (the workbook, the database, the start
// step) names its own file: adding the workbook's would point the wrong way.
QString RunError::withPlace() const {
  if (row_ <= 0) return message();
  QString where = (source_ == RowSource::Query ? Texts::tr("item %1") : Texts::tr("row %1")).arg(row_);
  if (!cell_.isEmpty()) where = Texts::tr("%1, cell %2").arg(where, cell_);
  if (!workbookPath_.isEmpty()) where = Texts::tr("%1 of %2", "a row of a workbook").arg(where, workbookPath_);
  return QStringLiteral("%1 (%2)").arg(message(), where);
}

FromRow checkFromRow(const Routine& routine, int fromRow) {
  if (fromRow == 0) return FromRow::Fits;
  if (!routine.readsWorkbook()) return FromRow::NoWorkbook;
  if (fromRow < routine.firstRow || fromRow > routine.lastRow) return FromRow::OutsideRows;
  return FromRow::Fits;
}

// The course that every routine shares. The database work is grouped so that
// nothing is ever half-written: the start step and each row are a unit (a
// savepoint set before its first statement, none for a row of one part) and
// the rows are committed in groups, or all at once for a routine whose run
// is one transaction. However a run ends, no transaction is left open on
// the connection.
class RunFrame {
 public:
  RunFrame(const Routine& routine, const QString& path, db::Connection& db, FrontEnd& ui, const RunOptions& options)
      : routine_(routine),
        path_(path),
        db_(db),
        ui_(ui),
        options_(options),
        block_(std::max(1, routine.window.rows)) {}

  int run() {
    elapsed_.start();
    if (report()) {
      report()->clear();
      report()->summary().dryRun = options_.dryRun;
    }
    refuseFromRow();
    const StopWatch stopWatch(options_.stop);
    std::optional<Workbook> workbook;
    // The workbook opens before anything is written: a start step that
    // empties a table must not run for a workbook that cannot be read.
    if (routine_.readsWorkbook()) {
      try {
        workbook.emplace(path_);
      } catch (const std::exception& e) {
        markFailed();
        stopClock();
        throw RunError(errorText(e), 0, {}, path_, routine_.source);
      }
    }
    if (workbook) checkRowsNotRead(*workbook);
    RunScope scope(db_, ui_, workbook ? &*workbook : nullptr, options_.decimalSeparator);
    scope.reporting_ = report() != nullptr;
    try {
      // A dry run rolls back at its end everything in the transaction: one
      // opened before the run would lose work that is not the run's.
      if (options_.dryRun && db_.inTransaction())
        throw Error(Texts::tr("A dry run needs a connection with no open transaction"));
      windows_ = routine_.window.rows > 0 && routine_.rowWritesOnePart &&
                 routine_.transactions != Transactions::ReadOnlySnapshot &&
                 (options_.windows == RowWindows::Always ||
                  (options_.windows == RowWindows::ThroughNetwork && db_.throughNetwork()));
      if (windows_ && routine_.window.read != nullptr && routine_.window.read->slots < routine_.window.rows)
        throw std::logic_error("a window reads ahead for more rows than its read has slots");
      beginTransaction();
      if (routine_.start) {
        checkStop();
        runUnit(scope, routine_.start);
        // The start step is in force before the first row, whatever the
        // rows then do.
        if (routine_.transactions == Transactions::Grouped) commitGroup();
      }
      switch (routine_.source) {
        case RowSource::Workbook: walkWorkbook(scope, *workbook); break;
        case RowSource::Query: walkQuery(scope); break;
        case RowSource::None:
          checkStop();
          ui_.progress(0, 1);
          beginRow(scope, 1);
          runUnit(scope, routine_.row, rowWrites());
          recordRow(scope);
          ui_.progress(1, 1);
          break;
      }
      scope.row_ = 0;
      currentRow_ = 0;
      if (db_.inTransaction()) {
        if (options_.dryRun) {
          db_.rollback();
        } else {
          journalCommitting();
          commitNow();
        }
      }
    } catch (const std::exception& e) {
      query_.reset();
      const bool kept = endAfterError() && !commitFailed_;
      // A cell is named only for a value that failed as it was read: the
      // engine's refusals and failed commits are about no cell of ours.
      if (commitFailed_ || dynamic_cast<const db::DatabaseError*>(&e) != nullptr) scope.lastCell_.clear();
      recordFailure(scope, e);
      stopClock();
      RunError error(errorText(e), scope.row_, scope.row_ > 0 ? scope.lastCell_ : QString(),
                     routine_.readsWorkbook() ? path_ : QString(), routine_.source);
      error.setRowsBeforeKept(kept);
      error.setConnectionLost(attachmentLost_ || dynamic_cast<const db::ConnectionLost*>(&e) != nullptr);
      throw error;
    }
    // Before the closing message: the window's waits for its OK button.
    stopClock();
    if (!routine_.closing.empty()) {
      QString closing = text(routine_.closing);
      ui_.showMessage(closing.replace(QStringLiteral("%1"), QString::number(scope.count_)));
    }
    return scope.count_;
  }

 private:
  // Every row up to the routine's last is walked, but the rows past the
  // sheet's last used row hold nothing: they count neither in the progress
  // nor in the report, unless the routine says it did more there than skip
  // an empty row.
  void walkWorkbook(RunScope& scope, const Workbook& workbook) {
    firstRow_ = options_.fromRow == 0 ? routine_.firstRow : options_.fromRow;
    dataEnd_ = std::min(workbook.sheet().lastRow(), routine_.lastRow);
    total_ = std::max(0, dataEnd_ - firstRow_ + 1);
    ui_.progress(0, total_);
    walk(scope, firstRow_);
  }

  // A query's items are walked as they come, a window's worth read ahead:
  // the list is never held whole. It is read in a snapshot of its own, which
  // the rows' commits do not end and their writes do not reach, so the
  // items are those of the database as it was when the walk began. A run
  // that reads in one snapshot (ReadOnlySnapshot), or whose start step's
  // writes are not yet committed, reads it in its own transaction instead.
  void walkQuery(RunScope& scope) {
    const bool ownSnapshot = (routine_.transactions == Transactions::Grouped ||
                              (routine_.transactions == Transactions::WholeRun && !routine_.start)) &&
                             !(options_.dryRun && routine_.start);
    if (routine_.orderedTable) {
      query_.emplace(db_, *routine_.orderedTable, ownSnapshot);
    } else {
      query_.emplace(db_, text(routine_.query), ownSnapshot);
    }
    total_ = query_->count();
    const QStringList all = query_->fieldNames();
    queryNames_ = routine_.queryFields.isEmpty() ? all : routine_.queryFields;
    for (const QString& name : queryNames_) {
      const auto found = std::find_if(all.begin(), all.end(),
                                      [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
      if (found == all.end()) throw db::DatabaseError(Texts::tr("Field '%1' not found").arg(name));
      queryKept_.push_back(int(found - all.begin()));
    }
    scope.fieldNames_ = &queryNames_;
    ui_.progress(0, total_);
    walk(scope, 1);
    scope.item_ = nullptr;
    scope.fieldNames_ = nullptr;
    query_.reset();
  }

  // Whether row (or item) n is one to walk; an item is read from the query
  // when first asked for.
  bool has(int n) {
    if (routine_.source == RowSource::Workbook) return n <= routine_.lastRow;
    while (n >= itemsFrom_ + int(items_.size())) {
      if (!query_ || query_->eof()) return false;
      QStringList item;
      item.reserve(qsizetype(queryKept_.size()));
      for (int index : queryKept_) item << query_->textAt(index);
      items_.push_back(std::move(item));
      query_->next();
    }
    return true;
  }

  // The scope on row (or item) n, which has(n) said is there.
  void position(RunScope& scope, int n) {
    scope.row_ = n;
    scope.lastCell_.clear();
    if (routine_.source == RowSource::Query) scope.item_ = &items_[std::size_t(n - itemsFrom_)];
  }

  void startRow(RunScope& scope, int n, bool stopHere = false) {
    position(scope, n);
    beginRow(scope, n);
    if (stopHere) checkStop();
    if (routine_.readsWorkbook()) ui_.setLabel(Label::Label1, QString::number(n));
  }

  void rowDone(RunScope& scope, int n) {
    if (routine_.readsWorkbook()) {
      if (n <= dataEnd_ || (scope.rowOutcome_ && scope.rowOutcome_->first != Outcome::Skipped)) recordRow(scope);
      if (n <= dataEnd_) ui_.progress(n - firstRow_ + 1, total_);
    } else {
      recordRow(scope);
      ui_.progress(n, total_);
      // An item done is not read again.
      while (itemsFrom_ <= n && !items_.empty()) {
        items_.pop_front();
        ++itemsFrom_;
      }
    }
    lastRowDone_ = n;
  }

  void walk(RunScope& scope, int first) {
    for (int n = first; has(n);) {
      if (windows_ && failedWindowRows_ == 0) {
        position(scope, n);
        beginRow(scope, n);
        checkStop();
        if (const int taken = runWindow(scope, n); taken > 0) {
          n += taken;
          commitIfDue(taken);
          continue;
        }
      }
      // Row by row: a routine without windows, or the rows of a window that
      // failed, run again on their own.
      const int end = n + std::max(1, failedWindowRows_);
      failedWindowRows_ = 0;
      for (; n < end && has(n); ++n) {
        startRow(scope, n, true);
        runUnit(scope, routine_.row, rowWrites());
        rowDone(scope, n);
        commitIfDue();
      }
    }
  }

  // What a window changes of the run besides the database: taken back when
  // the window runs again row by row.
  struct RunState {
    int count = 0;
    std::vector<RunScope::State> states;
  };

  static RunState keep(const RunScope& scope) {
    RunState kept{scope.count_, {}};
    for (const RunScope::State& state : scope.states_) {
      if (!state.copy) throw std::logic_error("a routine with windows keeps a state that cannot be copied");
      kept.states.push_back({state.type, state.copy(state.value.get()), state.copy});
    }
    return kept;
  }

  // A copy again: the same window may go back more than once.
  static void restore(RunScope& scope, const RunState& kept) {
    scope.count_ = kept.count;
    scope.states_.clear();
    for (const RunScope::State& state : kept.states)
      scope.states_.push_back({state.type, state.copy(state.value.get()), state.copy});
  }

  // Runs rows from `first` on as one window, as many as it takes; returns
  // how many were done, or 0 when the window failed: then nothing of it was
  // written, the run's state is as before it, and failedWindowRows_ rows
  // are to run again one by one. A fault of the routine (a row that writes
  // itself, or reads what the window did not read ahead) ends the run.
  int runWindow(RunScope& scope, int first) {
    const RunState before = keep(scope);
    int rows = routine_.window.rows;
    for (;;) {
      int taken = 0;
      std::optional<int> fitted;
      try {
        taken = windowRows(scope, first, rows);
        fitted = tryWindow(scope, first, taken);
      } catch (const std::logic_error&) {
        undoUnit();
        throw;
      } catch (const std::exception&) {
        undoUnit();
        restore(scope, before);
        failedWindowRows_ = std::max(taken, 1);
        return 0;
      }
      if (fitted) return *fitted;
      // A row's part did not fit the window's block: the window closes
      // before that row, which starts the next one.
      restore(scope, before);
      rows = lastFitting_;
    }
  }

  // How many rows from `first` (at most `rows`) a window takes: it ends
  // before a row whose key an earlier row of it names. Fills windowKeys_,
  // and keyRows_ with the row (from `first`) of each.
  int windowRows(RunScope& scope, int first, int rows) {
    windowKeys_.clear();
    keyRows_.clear();
    QSet<QString> seen;
    int taken = 0;
    for (int n = first; taken < rows && has(n); ++n, ++taken) {
      if (!routine_.window.key) continue;
      position(scope, n);
      const std::optional<QString> key = routine_.window.key(scope);
      if (!key) continue;
      if (seen.contains(*key)) break;
      seen.insert(*key);
      windowKeys_ << *key;
      keyRows_.push_back(taken);
    }
    return taken;
  }

  // The window's reads ahead, its rows, and its one write, as one unit.
  // Returns the rows done, or nothing when the part of a row did not fit
  // (lastFitting_ rows did): then nothing was written.
  std::optional<int> tryWindow(RunScope& scope, int first, int taken) {
    struct Done {
      QString key;
      std::optional<std::pair<Outcome, QString>> outcome;
    };
    std::vector<Done> done;
    // The read ahead is a block too, which the unit would count as its write.
    const QHash<QString, std::any> ahead = readAhead();
    taken = rowsLeadingApart(ahead, taken);
    db_.beginUnit(db::Connection::UnitWrites::One);
    struct Routed {
      RunScope& scope;
      ~Routed() {
        scope.writes_ = nullptr;
        scope.readAhead_ = nullptr;
      }
    } routed{scope};
    scope.readAhead_ = &ahead;
    block_.clear();
    for (int n = first; n < first + taken; ++n) {
      startRow(scope, n);
      std::optional<db::BlockPart> part;
      scope.writes_ = [&part](db::BlockPart written) {
        if (part) throw std::logic_error("a row of one part writes a second");
        part = std::move(written);
      };
      routine_.row(scope);
      if (part) {
        if (!block_.fits(*part)) {
          lastFitting_ = n - first;
          db_.undoUnit();
          return std::nullopt;
        }
        block_.add(std::move(*part));
      }
      done.push_back({scope.rowKey_, scope.rowOutcome_});
    }
    block_.send(db_);
    db_.endUnit();
    for (int n = first; n < first + taken; ++n) {
      Done& row = done[std::size_t(n - first)];
      currentRow_ = n;
      scope.row_ = n;
      if (routine_.source == RowSource::Query) scope.item_ = &items_[std::size_t(n - itemsFrom_)];
      scope.rowKey_ = std::move(row.key);
      scope.rowOutcome_ = std::move(row.outcome);
      rowDone(scope, n);
    }
    return taken;
  }

  // How many of the window's rows lead to records no earlier row of it
  // leads to (KeyedRead::leadsTo): the window ends before the first that
  // does not.
  int rowsLeadingApart(const QHash<QString, std::any>& ahead, int taken) const {
    const KeyedRead* read = routine_.window.read;
    if (read == nullptr || !read->leadsTo || ahead.isEmpty()) return taken;
    QSet<QString> records;
    for (qsizetype i = 0; i < windowKeys_.size(); ++i) {
      const QString record = read->leadsTo(ahead.value(windowKeys_[i]));
      if (record.isEmpty()) continue;
      if (records.contains(record)) return keyRows_[std::size_t(i)];
      records.insert(record);
    }
    return taken;
  }

  // What the window's rows read, by key: one statement for them all.
  QHash<QString, std::any> readAhead() {
    QHash<QString, std::any> ahead;
    const KeyedRead* read = routine_.window.read;
    if (read == nullptr || windowKeys_.isEmpty() || (read->whenReporting && !report())) return ahead;
    db::Params keys(windowKeys_.begin(), windowKeys_.end());
    keys.resize(std::size_t(read->slots), nullptr);
    for (db::Cursor many(db_, read->many, keys); const QString& key : windowKeys_) {
      if (many.eof()) throw std::runtime_error("a window's read ahead ended early");
      ahead.insert(key, read->decode(*many));
      many.next();
    }
    return ahead;
  }

  void refuseFromRow() const {
    QString problem;
    switch (checkFromRow(routine_, options_.fromRow)) {
      case FromRow::Fits: return;
      case FromRow::NoWorkbook:
        problem = Texts::tr("%1 reads no workbook: it cannot start at a row").arg(text(routine_.name));
        break;
      case FromRow::OutsideRows:
        problem = Texts::tr("Row %1 is outside the rows of %2 (%3 to %4)")
                      .arg(options_.fromRow)
                      .arg(text(routine_.name))
                      .arg(routine_.firstRow)
                      .arg(routine_.lastRow);
        break;
    }
    throw RunError(problem, 0, {}, {}, routine_.source);
  }

  // Tells the journal, inside the transaction, which rows the coming commit
  // covers; nothing when no row is done yet or the run cannot write.
  void journalCommitting() {
    if (options_.journal == nullptr || lastRowDone_ == 0) return;
    if (routine_.transactions == Transactions::ReadOnlySnapshot) return;
    options_.journal->committing(db_, lastRowDone_);
  }

  void beginTransaction() {
    if (!db_.inTransaction()) {
      if (routine_.transactions == Transactions::ReadOnlySnapshot) {
        db_.startReadOnlySnapshot();
      } else {
        db_.startTransaction();
      }
    }
    sinceCommit_.start();
    rowsSinceCommit_ = 0;
  }

  db::Connection::UnitWrites rowWrites() const {
    return routine_.rowWritesOnePart ? db::Connection::UnitWrites::One : db::Connection::UnitWrites::Several;
  }

  void runUnit(RunScope& scope, const StepWork& work,
               db::Connection::UnitWrites writes = db::Connection::UnitWrites::Several) {
    scope.skipOnDatabaseError_ = false;
    db_.beginUnit(writes);
    try {
      work(scope);
    } catch (const db::DatabaseError& e) {
      undoUnit();
      if (!scope.skipOnDatabaseError_ || unitUndoFailed_) {
        if (!goesOnAfter(e)) throw;
        failRow(scope, e);
        return;
      }
      // A skipped row is said, in the list where the operator looks after
      // the run, on one line however many lines the engine's text has.
      QString message = e.message();
      message.replace(u'\r', u' ').replace(u'\n', u' ');
      const bool item = routine_.source == RowSource::Query;
      ui_.addListLine((item ? QStringLiteral("Item %1 ignorado: %2") : QStringLiteral("Linha %1 ignorada: %2"))
                          .arg(scope.row_)
                          .arg(message));
      scope.outcome(Outcome::Refused, message);
      return;
    } catch (const std::exception& e) {
      undoUnit();
      if (!goesOnAfter(e)) throw;
      failRow(scope, e);
      return;
    } catch (...) {
      undoUnit();
      throw;
    }
    db_.endUnit();
  }

  // A dry run goes on past a failing row, its unit undone, so that one pass
  // shows every row a real run would stop at. What is not the row's own
  // fault still ends it: the start step, a unit that could not be taken
  // back, the database gone, memory run out.
  bool goesOnAfter(const std::exception& e) const {
    return options_.dryRun && currentRow_ > 0 && !unitUndoFailed_ &&
           dynamic_cast<const db::ConnectionLost*>(&e) == nullptr &&
           dynamic_cast<const std::bad_alloc*>(&e) == nullptr && dynamic_cast<const Stopped*>(&e) == nullptr;
  }

  // The list line is the text a real run would end with; the report names
  // the cell as it does for the row that ends a run.
  void failRow(RunScope& scope, const std::exception& e) {
    const QString text = errorText(e);
    // As for the row that ends a real run: a value the engine refused is
    // about no cell of ours.
    const QString cell = dynamic_cast<const db::DatabaseError*>(&e) != nullptr ? QString() : scope.lastCell_;
    QString line =
        RunError(text, scope.row_, cell, routine_.readsWorkbook() ? path_ : QString(), routine_.source).withPlace();
    ui_.addListLine(line.replace(u'\r', u' ').replace(u'\n', u' '));
    scope.outcome(Outcome::Failed, cell.isEmpty() ? text : QStringLiteral("%1: %2").arg(cell, text));
    ++failedRows_;
  }

  // Called once a failed row is in the report: past the most failed rows a
  // dry run lists, it ends like a run that met an error outside any row.
  void stopIfTooManyFailed(RunScope& scope) {
    if (options_.maxErrors <= 0 || failedRows_ < options_.maxErrors) return;
    scope.row_ = 0;
    currentRow_ = 0;
    throw Error(Texts::tr("The dry run stopped after %1 failed rows, the most it lists").arg(failedRows_));
  }

  // When a unit cannot be taken back, what the transaction holds can no
  // longer be trusted: the end of the run rolls all of it back.
  void undoUnit() noexcept {
    try {
      db_.undoUnit();
    } catch (const db::ConnectionLost&) {
      unitUndoFailed_ = true;
      attachmentLost_ = true;
    } catch (...) {
      unitUndoFailed_ = true;
    }
  }

  // Between rows, items and windows: a stop asked for ends the run there,
  // with what is done kept as after any error.
  static void checkStop() { conversor::checkStop(); }

  void commitIfDue(int rowsDone = 1) {
    if (routine_.transactions != Transactions::Grouped || options_.dryRun) return;
    rowsSinceCommit_ += rowsDone;
    if (rowsSinceCommit_ < options_.commitEveryRows && sinceCommit_.elapsed() < options_.commitEveryMs) return;
    commitGroup();
  }

  void commitGroup() {
    if (options_.dryRun) return;  // one transaction, rolled back at the end
    if (db_.inTransaction()) {
      journalCommitting();
      commitNow();
      groupCommitted_ = true;
    }
    beginTransaction();
  }

  void commitNow() {
    try {
      db_.commit();
    } catch (...) {
      commitFailed_ = true;
      throw;
    }
  }

  // The failing row is already undone; keep the rows before it (Grouped) or
  // nothing (WholeRun, ReadOnlySnapshot). A failure here must not hide the
  // run's own error. Returns whether the rows before are committed.
  bool endAfterError() noexcept {
    const bool keeps = routine_.transactions == Transactions::Grouped && !unitUndoFailed_ && !options_.dryRun;
    try {
      if (!db_.inTransaction()) return keeps;
      if (keeps) {
        journalCommitting();
        db_.commit();
        return true;
      }
      db_.rollback();
    } catch (...) {
      try {
        throw;
      } catch (const db::ConnectionLost&) {
        attachmentLost_ = true;
      } catch (...) {
      }
      try {
        if (db_.inTransaction()) db_.rollback();
      } catch (...) {
      }
    }
    return false;
  }

  // The rows past the routine's last are not read; the operator hears of
  // them before the run, and the summary counts them.
  void checkRowsNotRead(const Workbook& workbook) {
    int rows = 0;
    const Sheet& sheet = workbook.sheet();
    for (int row = routine_.lastRow + 1; row <= sheet.lastRow(); ++row) {
      for (Sheet::RowCursor cell(sheet, row); cell.next();) {
        if (cell.kind() == Cell::Kind::Empty) continue;
        if (cell.kind() == Cell::Kind::Text && cell.text().toString().trimmed().isEmpty()) continue;
        ++rows;
        break;
      }
    }
    if (rows == 0) return;
    if (report()) {
      report()->summary().rowsNotRead = rows;
      report()->summary().lastRowRead = routine_.lastRow;
    }
    if (options_.rowsNotRead && !options_.rowsNotRead(rows, routine_.lastRow)) {
      markFailed();
      stopClock();
      throw RunError(Texts::tr("Not started: the rows past row %1 would not be read").arg(routine_.lastRow), 0, {},
                     path_, routine_.source);
    }
  }

  OutcomeReport* report() const { return options_.report; }

  // `row` is the row's number in the report: the workbook row, the item,
  // or 1 for the one run of a routine without rows.
  void beginRow(RunScope& scope, int row) {
    scope.rowKey_.clear();
    scope.rowOutcome_.reset();
    currentRow_ = row;
  }

  void recordRow(RunScope& scope) {
    if (report()) {
      const int row = currentRow_;
      RowOutcome line{.row = row, .key = scope.rowKey_};
      if (scope.rowOutcome_) {
        line.outcome = scope.rowOutcome_->first;
        line.detail = scope.rowOutcome_->second;
      }
      report()->add(std::move(line));
      recordedRow_ = row;
    }
    stopIfTooManyFailed(scope);
  }

  // The row that ended the run is in the report as failed, with the error's
  // text; a failure after the row was recorded (its group's commit) turns
  // that row's line to failed. An error outside any row (the workbook, the
  // start step, the last commit) leaves the rows as they were.
  void recordFailure(RunScope& scope, const std::exception& e) {
    markFailed();
    const int row = currentRow_;
    if (!report() || row <= 0) return;
    QString detail = errorText(e);
    if (!scope.lastCell_.isEmpty()) detail = QStringLiteral("%1: %2").arg(scope.lastCell_, detail);
    if (recordedRow_ == row && !report()->rows().empty()) {
      report()->changeLast(Outcome::Failed, detail);
    } else {
      report()->add({.row = row, .key = scope.rowKey_, .outcome = Outcome::Failed, .detail = detail});
    }
  }

  void stopClock() {
    if (report()) report()->summary().elapsedMs = elapsed_.elapsed();
  }

  void markFailed() {
    if (!report()) return;
    RunSummary& summary = report()->summary();
    summary.failed = true;
    // A row that could not be undone takes back the rows since the last
    // commit; the groups committed before it stay.
    summary.nothingKept = options_.dryRun || routine_.transactions != Transactions::Grouped ||
                          (unitUndoFailed_ && !groupCommitted_);
  }

  const Routine& routine_;
  const QString& path_;
  db::Connection& db_;
  FrontEnd& ui_;
  const RunOptions& options_;
  QElapsedTimer sinceCommit_;
  int rowsSinceCommit_ = 0;
  int lastRowDone_ = 0;  // the last row (or item) whose unit ended, 0 before the first
  bool unitUndoFailed_ = false;
  bool attachmentLost_ = false;  // an undo found the attachment gone: the run's error may not say so
  bool commitFailed_ = false;  // a commit of the run failed: what it held may or may not be kept
  bool groupCommitted_ = false;  // a group (or the start step) is in the database for good
  QElapsedTimer elapsed_;
  int currentRow_ = 0;   // the row being handled; 0 outside the rows
  int recordedRow_ = 0;  // the last row put in the report
  // The walk: its first workbook row, the last that holds data, and how
  // many rows or items the progress counts.
  int firstRow_ = 0;
  int dataEnd_ = 0;
  int total_ = 0;
  // A query's items read and not yet done, the first of them item itemsFrom_.
  std::optional<db::QueryWalk> query_;
  QStringList queryNames_;
  std::vector<int> queryKept_;
  std::deque<QStringList> items_;
  int itemsFrom_ = 1;
  // Windows.
  bool windows_ = false;
  int failedWindowRows_ = 0;  // rows of a failed window still to run one by one
  int lastFitting_ = 0;       // rows of the last window whose parts fitted its block
  QStringList windowKeys_;
  std::vector<int> keyRows_;
  db::BlockWindow block_;
  int failedRows_ = 0;  // rows a dry run went on past
};

int runRoutine(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               const RunOptions& options) {
  return RunFrame(routine, workbookPath, db, ui, options).run();
}

}  // namespace conversor
