#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <optional>

#include "routines/Routine.h"
#include "util/UnitFuncoes.h"

namespace conversor {

namespace {

// The run's own texts (its errors), under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RunFrame)
};

int columnIndex(QStringView letters) {
  int column = 0;
  for (QChar c : letters) column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
  return column - 1;
}

QString errorText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->message();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return Texts::tr("Out of memory");
  return QString::fromLocal8Bit(e.what());
}

// A query row source read whole: its field names and each row's texts.
struct QueryItems {
  QStringList names;
  std::vector<QStringList> rows;
};

QueryItems readQuery(db::Connection& db, const Routine& routine) {
  QueryItems items;
  db::Statement& select = db.statement(QString::fromUtf8(routine.query.data(), qsizetype(routine.query.size())));
  select.open();
  const QStringList all = select.fieldNames();
  items.names = routine.queryFields.isEmpty() ? all : routine.queryFields;
  std::vector<int> kept;
  for (const QString& name : items.names) {
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    if (found == all.end()) {
      select.close();
      throw db::DatabaseError(Texts::tr("Field '%1' not found").arg(name));
    }
    kept.push_back(int(found - all.begin()));
  }
  for (; !select.eof(); select.next()) {
    QStringList row;
    row.reserve(qsizetype(kept.size()));
    for (int index : kept) row << select.textAt(index);
    items.rows.push_back(std::move(row));
  }
  return items;
}

}  // namespace

QString RunScope::cellAt(int row, QStringView column) const {
  if (workbook_ == nullptr) throw Error(Texts::tr("This routine reads no workbook"));
  return Trim(workbook_->text(row, columnIndex(column)));
}

QString RunScope::cell(QStringView column) const {
  if (workbook_ == nullptr) throw Error(Texts::tr("This routine reads no workbook"));
  lastCell_ = column.toString().toUpper() + QString::number(row_);
  return Trim(workbook_->text(row_, columnIndex(column)));
}

void RunScope::outcome(Outcome outcome, const QString& detail) { rowOutcome_.emplace(outcome, detail); }

Currency RunScope::currencyCell(QStringView column) const {
  return Currency::parse(PontoParaVirgula(cell(column)), decimalSeparator_);
}

QString RunScope::field(QStringView name) const {
  if (item_ == nullptr) throw Error(Texts::tr("This routine walks no query"));
  for (qsizetype i = 0; i < fieldNames_->size(); ++i)
    if (fieldNames_->at(i).compare(name, Qt::CaseInsensitive) == 0) return item_->at(i);
  throw db::DatabaseError(Texts::tr("Field '%1' not found").arg(name.toString()));
}

// An error before the first row (the workbook, the database, the start
// step) names its own file: adding the workbook's would point the wrong way.
QString RunError::withPlace() const {
  if (row_ <= 0) return message();
  QString where = (source_ == RowSource::Query ? Texts::tr("item %1") : Texts::tr("row %1")).arg(row_);
  if (!cell_.isEmpty()) where = Texts::tr("%1, cell %2").arg(where, cell_);
  if (!workbookPath_.isEmpty()) where = Texts::tr("%1 of %2", "a row of a workbook").arg(where, workbookPath_);
  return QStringLiteral("%1 (%2)").arg(message(), where);
}

// The course that every routine shares. The database work is grouped so that
// nothing is ever half-written: the start step and each row are a unit (a
// savepoint set before its first statement) and the rows are committed in
// groups, or all at once for a routine whose run is one transaction.
// However a run ends, no transaction is left open on the connection.
class RunFrame {
 public:
  RunFrame(const Routine& routine, const QString& path, db::Connection& db, FrontEnd& ui, const RunOptions& options)
      : routine_(routine), path_(path), db_(db), ui_(ui), options_(options) {}

  int run() {
    elapsed_.start();
    if (report()) {
      report()->clear();
      report()->summary().dryRun = options_.dryRun;
    }
    checkFromRow();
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
      beginTransaction();
      if (routine_.start) {
        runUnit(scope, routine_.start);
        // The start step is in force before the first row, whatever the
        // rows then do.
        if (routine_.transactions == Transactions::Grouped) commitGroup();
      }
      switch (routine_.source) {
        case RowSource::Workbook: walkWorkbook(scope, *workbook); break;
        case RowSource::Query: walkQuery(scope); break;
        case RowSource::None:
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
      const bool kept = endAfterError() && !commitFailed_;
      // A cell is named only for a value that failed as it was read: the
      // engine's refusals and failed commits are about no cell of ours.
      if (commitFailed_ || dynamic_cast<const db::DatabaseError*>(&e) != nullptr) scope.lastCell_.clear();
      recordFailure(scope, e);
      stopClock();
      RunError error(errorText(e), scope.row_, scope.row_ > 0 ? scope.lastCell_ : QString(),
                     routine_.readsWorkbook() ? path_ : QString(), routine_.source);
      error.setRowsBeforeKept(kept);
      throw error;
    }
    // Before the closing message: the window's waits for its OK button.
    stopClock();
    if (!routine_.closing.empty()) {
      QString text = QString::fromUtf8(routine_.closing.data(), qsizetype(routine_.closing.size()));
      ui_.showMessage(text.replace(QStringLiteral("%1"), QString::number(scope.count_)));
    }
    return scope.count_;
  }

 private:
  // Every row up to the routine's last is walked, but the rows past the
  // sheet's last used row hold nothing: they count neither in the progress
  // nor in the report, unless the routine says it did more there than skip
  // an empty row.
  void walkWorkbook(RunScope& scope, const Workbook& workbook) {
    const int firstRow = firstWorkbookRow();
    const int dataEnd = std::min(workbook.sheet().lastRow(), routine_.lastRow);
    const int total = std::max(0, dataEnd - firstRow + 1);
    ui_.progress(0, total);
    const auto rowDone = [&](int row) {
      if (row <= dataEnd || (scope.rowOutcome_ && scope.rowOutcome_->first != Outcome::Skipped)) recordRow(scope);
      if (row <= dataEnd) ui_.progress(row - firstRow + 1, total);
      lastRowDone_ = row;
    };
    const bool windows =
        routine_.window.rows > 0 && (options_.windows == RowWindows::Always ||
                                     (options_.windows == RowWindows::ThroughNetwork && db_.throughNetwork()));
    for (int row = firstRow; row <= routine_.lastRow;) {
      if (windows) {
        const int last = std::min(routine_.lastRow, row + routine_.window.rows - 1);
        if (const int taken = runWindow(scope, row, last, rowDone); taken > 0) {
          row += taken;
          commitIfDue(taken);
          continue;
        }
      }
      // Row by row: a routine without windows, or the rows of a window that
      // failed, run again on their own.
      const int end = row + std::max(1, failedWindowRows_);
      failedWindowRows_ = 0;
      for (; row < end && row <= routine_.lastRow; ++row) {
        startWorkbookRow(scope, row);
        runUnit(scope, routine_.row, rowWrites());
        rowDone(row);
        commitIfDue();
      }
    }
  }

  void startWorkbookRow(RunScope& scope, int row) {
    scope.row_ = row;
    scope.lastCell_.clear();
    beginRow(scope, row);
    ui_.setLabel(Label::Label1, QString::number(row));
  }

  // Runs rows first..last, or as many as the routine's window takes, as one
  // window; returns how many were done, or 0 when the window failed: then
  // nothing of it was written, and failedWindowRows_ rows are to run again
  // one by one.
  template <typename RowDone>
  int runWindow(RunScope& scope, int first, int last, const RowDone& rowDone) {
    struct Done {
      int row;
      QString key;
      std::optional<std::pair<Outcome, QString>> outcome;
    };
    std::vector<Done> done;
    const int countBefore = scope.count_;
    int taken = 0;
    scope.windowed_ = true;
    try {
      taken = std::clamp(routine_.window.open(scope, first, last), 1, last - first + 1);
      for (int row = first; row < first + taken; ++row) {
        startWorkbookRow(scope, row);
        routine_.row(scope);
        done.push_back({row, scope.rowKey_, scope.rowOutcome_});
      }
      routine_.window.send(scope);
    } catch (const std::exception&) {
      scope.windowed_ = false;
      scope.count_ = countBefore;
      failedWindowRows_ = std::max(taken, 1);
      return 0;
    }
    scope.windowed_ = false;
    for (Done& row : done) {
      currentRow_ = row.row;
      scope.rowKey_ = std::move(row.key);
      scope.rowOutcome_ = std::move(row.outcome);
      rowDone(row.row);
    }
    return taken;
  }

  int firstWorkbookRow() const { return options_.fromRow == 0 ? routine_.firstRow : options_.fromRow; }

  // Before anything is opened or written.
  void checkFromRow() const {
    if (options_.fromRow == 0) return;
    const QString name = QString::fromUtf8(routine_.name.data(), qsizetype(routine_.name.size()));
    QString problem;
    if (!routine_.readsWorkbook()) {
      problem = Texts::tr("%1 reads no workbook: it cannot start at a row").arg(name);
    } else if (options_.fromRow < routine_.firstRow || options_.fromRow > routine_.lastRow) {
      problem = Texts::tr("Row %1 is outside the rows of %2 (%3 to %4)")
                    .arg(options_.fromRow)
                    .arg(name)
                    .arg(routine_.firstRow)
                    .arg(routine_.lastRow);
    }
    if (!problem.isEmpty()) throw RunError(problem, 0, {}, {}, routine_.source);
  }

  // Tells the journal, inside the transaction, which rows the coming commit
  // covers; nothing when no row is done yet or the run cannot write.
  void journalCommitting() {
    if (options_.journal == nullptr || lastRowDone_ == 0) return;
    if (routine_.transactions == Transactions::ReadOnlySnapshot) return;
    options_.journal->committing(db_, lastRowDone_);
  }

  void walkQuery(RunScope& scope) {
    const QueryItems items = readQuery(db_, routine_);
    scope.fieldNames_ = &items.names;
    const int total = int(items.rows.size());
    ui_.progress(0, total);
    for (std::size_t i = 0; i < items.rows.size(); ++i) {
      scope.row_ = int(i) + 1;
      scope.item_ = &items.rows[i];
      beginRow(scope, scope.row_);
      runUnit(scope, routine_.row, rowWrites());
      recordRow(scope);
      ui_.progress(scope.row_, total);
      lastRowDone_ = scope.row_;
      commitIfDue();
    }
    scope.item_ = nullptr;
    scope.fieldNames_ = nullptr;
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
    return routine_.rowWritesAtOnce ? db::Connection::UnitWrites::One : db::Connection::UnitWrites::Several;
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
      QString text = e.message();
      text.replace(u'\r', u' ').replace(u'\n', u' ');
      const bool item = routine_.source == RowSource::Query;
      ui_.addListLine((item ? QStringLiteral("Item %1 ignorado: %2") : QStringLiteral("Linha %1 ignorada: %2"))
                          .arg(scope.row_)
                          .arg(text));
      scope.outcome(Outcome::Refused, text);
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
           dynamic_cast<const std::bad_alloc*>(&e) == nullptr;
  }

  // The list line is the text a real run would end with; the report names
  // the cell as it does for the row that ends a run.
  void failRow(RunScope& scope, const std::exception& e) {
    const QString text = errorText(e);
    QString line = RunError(text, scope.row_, scope.lastCell_, routine_.readsWorkbook() ? path_ : QString(),
                            routine_.source)
                       .withPlace();
    ui_.addListLine(line.replace(u'\r', u' ').replace(u'\n', u' '));
    scope.outcome(Outcome::Failed,
                  scope.lastCell_.isEmpty() ? text : QStringLiteral("%1: %2").arg(scope.lastCell_, text));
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
    } catch (...) {
      unitUndoFailed_ = true;
    }
  }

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
  bool commitFailed_ = false;  // a commit of the run failed: what it held may or may not be kept
  bool groupCommitted_ = false;  // a group (or the start step) is in the database for good
  QElapsedTimer elapsed_;
  int currentRow_ = 0;   // the row being handled; 0 outside the rows
  int recordedRow_ = 0;  // the last row put in the report
  int failedWindowRows_ = 0;  // rows of a failed window still to run one by one
  int failedRows_ = 0;        // rows a dry run went on past
};

int runRoutine(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               const RunOptions& options) {
  return RunFrame(routine, workbookPath, db, ui, options).run();
}

}  // namespace conversor
