#include <QCoreApplication>
#include <optional>
#include <stdexcept>

#include "db/BlockPart.h"
#include "routines/Routine.h"
#include "routines/frame/Commits.h"
#include "routines/frame/LookupsAhead.h"
#include "routines/frame/ReportRecorder.h"
#include "routines/frame/RowFailures.h"
#include "routines/frame/RowWalk.h"
#include "routines/frame/WindowCourse.h"
#include "util/Stop.h"

namespace conversor {

namespace {

// The run's own texts (its errors), under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RunFrame)
};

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

// The course that every routine shares: it walks the rows and runs each
// as a unit, on its own or in a window, and leaves the rest to its rooms:
// the rows (RowWalk), the transactions (Commits), the windows
// (WindowCourse), the rows a run goes on past (RowFailures), the report
// (ReportRecorder). Nothing is ever half-written: the start step and each
// row are a unit, and the rows are committed in groups, or all at once for
// a routine whose run is one transaction.
class RunFrame {
 public:
  RunFrame(const Routine& routine, const QString& path, db::Connection& db, FrontEnd& ui, const RunOptions& options)
      : routine_(routine),
        path_(path),
        db_(db),
        ui_(ui),
        options_(options),
        recorder_(options.report != nullptr ? *options.report : ownReport_, options.dryRun),
        commits_(db, routine, options),
        failures_(routine, options, ui, path) {}

  int run() {
    refuseFromRow();
    const StopWatch stopWatch(options_.stop);
    std::optional<Workbook> workbook;
    // The workbook opens before anything is written: a start step that
    // empties a table must not run for a workbook that cannot be read.
    if (routine_.readsWorkbook()) {
      try {
        workbook.emplace(path_);
      } catch (const std::exception& e) {
        refuseBeforeStart(errorText(e));
      }
      checkRowsNotRead(*workbook);
    }
    RunScope scope(db_, ui_, workbook ? &*workbook : nullptr, options_.decimalSeparator);
    try {
      // A dry run rolls back at its end everything in the transaction: one
      // opened before the run would lose work that is not the run's.
      if (options_.dryRun && db_.inTransaction())
        throw Error(Texts::tr("A dry run needs a connection with no open transaction"));
      commits_.begin();
      if (routine_.start) {
        checkStop();
        runUnit(scope, routine_.start, db::UnitWrites::Several);
        commits_.startStepDone();
      }
      switch (routine_.source) {
        case RowSource::Workbook: {
          RowWalk walk(routine_, *workbook, options_.fromRow);
          resolveLookupsAhead(routine_, db_, scope, walk, options_);
          walkRows(scope, walk);
          break;
        }
        case RowSource::Query: walkQuery(scope); break;
        case RowSource::None: runOnce(scope); break;
      }
      row_ = {};
      commits_.finish();
    } catch (const std::exception& e) {
      endByError(e);
    }
    // Before the closing message: the window's waits for its OK button.
    recorder_.stopClock();
    if (!routine_.closing.empty()) {
      QString closing = text(routine_.closing);
      ui_.showMessage(closing.replace(QStringLiteral("%1"), QString::number(scope.count())));
    }
    return scope.count();
  }

 private:
  // A query's items are read in a snapshot of their own where the run's
  // commits would otherwise end the read or its writes reach it
  // (RowWalk); the read ends with the walk.
  void walkQuery(RunScope& scope) {
    const bool ownSnapshot = (routine_.transactions == Transactions::Grouped ||
                              (routine_.transactions == Transactions::WholeRun && !routine_.start)) &&
                             !(options_.dryRun && routine_.start);
    RowWalk walk(routine_, db_, ownSnapshot, options_.fromItem);
    scope.walkFields(walk.fieldNames());
    walkRows(scope, walk);
    walk.close();
  }

  void runOnce(RunScope& scope) {
    checkStop();
    ui_.progress(0, 1);
    row_ = {.row = 1};
    runUnit(scope, routine_.row, rowWrites());
    recordRow();
    ui_.progress(1, 1);
  }

  void walkRows(RunScope& scope, RowWalk& walk) {
    ui_.progress(walk.doneBefore(), walk.total());
    std::optional<WindowCourse> windows;
    if (windowed()) windows.emplace(routine_, db_, scope, walk, ui_);
    int rowByRow = 0;  // rows of a window that fell back, still to run one by one
    for (int n = walk.first(); walk.has(n);) {
      if (windows && rowByRow == 0) {
        row_ = walk.state(n);
        checkStop();
        std::vector<RowState> done = windows->run(n);
        recorder_.windows(windows->counts());
        if (!done.empty()) {
          for (RowState& row : done) {
            row_ = std::move(row);
            rowDone(walk);
          }
          n += int(done.size());
          commits_.rowsDone(n - 1, int(done.size()));
          continue;
        }
        rowByRow = windows->fallBackRows();
      }
      // Row by row: a routine without windows, or the rows of a window that
      // fell back, run again on their own.
      const int end = n + std::max(1, rowByRow);
      rowByRow = 0;
      for (; n < end && walk.has(n); ++n) {
        row_ = walk.state(n);
        checkStop();
        if (routine_.readsWorkbook()) ui_.setLabel(Label::Label1, QString::number(n));
        if (routine_.window.key) {
          scope.on(row_);
          row_.key = routine_.window.key(scope);
          row_.lastCell.clear();
        }
        runUnit(scope, routine_.row, rowWrites());
        rowDone(walk);
        commits_.rowsDone(n);
      }
    }
  }

  void rowDone(RowWalk& walk) {
    const int n = row_.row;
    if (walk.counts(row_)) recordRow();
    if (const std::optional<int> done = walk.progressAfter(n)) ui_.progress(*done, walk.total());
    walk.done(n);
  }

  void recordRow() {
    recorder_.row(row_);
    // Past the most failed rows a dry run lists, the run ends as by an
    // error outside any row.
    if (failures_.tooMany()) {
      row_ = {};
      throw Error(failures_.tooManyText());
    }
  }

  // One row (or the start step) as a unit: undone when its work throws.
  // The run goes on past a row the engine refused after the routine said
  // it may be skipped, and past a dry run's failing row; anything else
  // ends the run, as does any failure once a unit could not be undone.
  void runUnit(RunScope& scope, const StepWork& work, db::UnitWrites writes) {
    RowState& row = row_;
    scope.on(row);
    db::Unit unit(db_, writes);
    try {
      work(scope);
    } catch (const db::DatabaseError& e) {
      const bool trustworthy = unit.undo();
      if (row.skipOnDatabaseError && trustworthy) return failures_.refused(row, e);
      if (!failures_.goesOnAfter(e, row, trustworthy)) throw;
      return failures_.failed(row, e);
    } catch (const std::exception& e) {
      const bool trustworthy = unit.undo();
      if (!failures_.goesOnAfter(e, row, trustworthy)) throw;
      return failures_.failed(row, e);
    }
    unit.keep();
  }

  [[noreturn]] void endByError(const std::exception& e) {
    const bool trustworthy = db_.trustworthy();
    const bool kept = commits_.endAfterError() && !commits_.commitFailed();
    const bool lost = db_.attachmentLost();
    RowState& row = row_;
    // A cell is named only for a value that failed as it was read: the
    // engine's refusals and failed commits are about no cell of ours.
    if (commits_.commitFailed() || dynamic_cast<const db::DatabaseError*>(&e) != nullptr) row.lastCell.clear();
    const QString message = errorText(e);
    // A stop is said once, as a stop: the row it came before did not fail.
    if (dynamic_cast<const Stopped*>(&e) == nullptr)
      recorder_.endedAt(row, row.lastCell.isEmpty() ? message : QStringLiteral("%1: %2").arg(row.lastCell, message));
    // A row that could not be undone takes back the rows since the last
    // commit; the groups committed before it stay.
    recorder_.failed(nothingKept(trustworthy));
    recorder_.stopClock();
    RunError error(message, row.row, row.row > 0 ? row.lastCell : QString(),
                   routine_.readsWorkbook() ? path_ : QString(), routine_.source);
    error.setRowsBeforeKept(kept);
    // An undo or a rollback may have met the attachment gone where the
    // error itself does not say so (the engine's text of a statement).
    error.setConnectionLost(lost || dynamic_cast<const db::ConnectionLost*>(&e) != nullptr);
    throw error;
  }

  // The run ended by an error: what of it the database keeps.
  bool nothingKept(bool trustworthy) const {
    return options_.dryRun || routine_.transactions != Transactions::Grouped ||
           (!trustworthy && !commits_.groupCommitted());
  }

  [[noreturn]] void refuseBeforeStart(const QString& message) {
    recorder_.failed(nothingKept(true));
    recorder_.stopClock();
    throw RunError(message, 0, {}, path_, routine_.source);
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

  // The rows past the routine's last are not read; the operator hears of
  // them before the run, and the summary counts them.
  void checkRowsNotRead(const Workbook& workbook) {
    const int rows = rowsPastLast(routine_, workbook);
    if (rows == 0) return;
    recorder_.rowsNotRead(rows, routine_.lastRow);
    if (options_.rowsNotRead && !options_.rowsNotRead(rows, routine_.lastRow))
      refuseBeforeStart(Texts::tr("Not started: the rows past row %1 would not be read").arg(routine_.lastRow));
  }

  // Windows are for rows of one part, and where they save round trips.
  bool windowed() {
    return routine_.window.rows > 0 && routine_.rowWritesOnePart &&
           routine_.transactions != Transactions::ReadOnlySnapshot &&
           (options_.windows == RowWindows::Always ||
            (options_.windows == RowWindows::ThroughNetwork && db_.throughNetwork()));
  }

  db::UnitWrites rowWrites() const {
    return routine_.rowWritesOnePart ? db::UnitWrites::One : db::UnitWrites::Several;
  }

  // Between rows, items and windows: a stop asked for ends the run there,
  // with what is done kept as after any error.
  static void checkStop() { conversor::checkStop(); }

  const Routine& routine_;
  const QString& path_;
  db::Connection& db_;
  FrontEnd& ui_;
  const RunOptions& options_;
  // Every run reports its outcomes, as both front ends ask: a caller that
  // reads none gets the path operators take all the same.
  OutcomeReport ownReport_{OutcomeReport::Rows::LastOnly};
  ReportRecorder recorder_;
  Commits commits_;
  RowFailures failures_;
  // The row being handled, or the last one done; row 0 outside the rows.
  RowState row_;
};

int runRoutine(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               const RunOptions& options) {
  return RunFrame(routine, workbookPath, db, ui, options).run();
}

}  // namespace conversor
