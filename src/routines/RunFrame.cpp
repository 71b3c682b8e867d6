#include <QElapsedTimer>
#include <optional>

#include "routines/Routine.h"
#include "util/UnitFuncoes.h"

namespace conversor {

namespace {

int columnIndex(QStringView letters) {
  int column = 0;
  for (QChar c : letters) column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
  return column - 1;
}

QString errorText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->message();
  return QString::fromLocal8Bit(e.what());
}

}  // namespace

QString RunScope::rawCell(QStringView column) const {
  if (workbook_ == nullptr) throw Error(QStringLiteral("This routine reads no workbook"));
  return workbook_->text(row_, columnIndex(column));
}

QString RunScope::cell(QStringView column) const { return Trim(rawCell(column)); }

QString RunError::withPlace() const {
  if (row_ > 0 && !workbookPath_.isEmpty())
    return QStringLiteral("%1 (row %2 of %3)").arg(message()).arg(row_).arg(workbookPath_);
  if (!workbookPath_.isEmpty()) return QStringLiteral("%1 (%2)").arg(message(), workbookPath_);
  return message();
}

// The course that every routine shares. The database work is grouped so that
// nothing is ever half-written: each row is a unit (a savepoint set before its
// first statement) and the rows are committed in groups, or all at once for a
// routine whose run is one transaction. However a run ends, no transaction
// is left open on the connection.
class RunFrame {
 public:
  RunFrame(const Routine& routine, const QString& path, db::Connection& db, FrontEnd& ui, const RunOptions& options)
      : routine_(routine), path_(path), db_(db), ui_(ui), options_(options) {}

  int run() {
    std::optional<Workbook> workbook;
    if (routine_.readsWorkbook) {
      try {
        workbook.emplace(path_);
      } catch (const std::exception& e) {
        throw RunError(errorText(e), 0, path_);
      }
    }
    RunScope scope(db_, ui_, workbook ? &*workbook : nullptr, options_.decimalSeparator);
    try {
      beginTransaction();
      if (routine_.readsWorkbook) {
        for (int row = routine_.firstRow; row <= routine_.lastRow; ++row) {
          scope.row_ = row;
          ui_.setLabel(Label::Label1, QString::number(row));
          runUnit(scope, routine_.row);
          commitIfDue();
        }
      } else if (routine_.whole) {
        runUnit(scope, routine_.whole);
      }
      scope.row_ = 0;
      if (routine_.finish) runUnit(scope, routine_.finish);
      if (db_.inTransaction()) db_.commit();
    } catch (const std::exception& e) {
      endAfterError();
      throw RunError(errorText(e), scope.row_, routine_.readsWorkbook ? path_ : QString());
    }
    if (routine_.closing == ClosingMessage::Count)
      ui_.showMessage(QStringLiteral("Quantidade %1").arg(scope.count_));
    return scope.count_;
  }

 private:
  void beginTransaction() {
    if (!db_.inTransaction()) db_.startTransaction();
    sinceCommit_.start();
    rowsSinceCommit_ = 0;
  }

  void runUnit(RunScope& scope, const RowWork& work) {
    db_.beginUnit();
    try {
      work(scope);
    } catch (const db::DatabaseError&) {
      undoUnit();
      if (!routine_.goOnAfterRowError || unitUndoFailed_) throw;
      return;
    } catch (...) {
      undoUnit();
      throw;
    }
    db_.endUnit();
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

  void commitIfDue() {
    if (routine_.transactions != Transactions::Grouped) return;
    if (++rowsSinceCommit_ < options_.commitEveryRows && sinceCommit_.elapsed() < options_.commitEveryMs) return;
    if (db_.inTransaction()) db_.commit();
    beginTransaction();
  }

  // The failing row is already undone; keep the rows before it (Grouped) or
  // nothing (WholeRun). A failure here must not hide the run's own error.
  void endAfterError() noexcept {
    try {
      if (!db_.inTransaction()) return;
      if (routine_.transactions == Transactions::Grouped && !unitUndoFailed_) {
        db_.commit();
      } else {
        db_.rollback();
      }
    } catch (...) {
      try {
        if (db_.inTransaction()) db_.rollback();
      } catch (...) {
      }
    }
  }

  const Routine& routine_;
  const QString& path_;
  db::Connection& db_;
  FrontEnd& ui_;
  const RunOptions& options_;
  QElapsedTimer sinceCommit_;
  int rowsSinceCommit_ = 0;
  bool unitUndoFailed_ = false;
};

int runRoutine(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               const RunOptions& options) {
  return RunFrame(routine, workbookPath, db, ui, options).run();
}

}  // namespace conversor
