#pragma once

// The roster of conversion routines and the run frame they plug into.
// A workbook routine gives only its row bounds and the work of one row; the
// frame opens the workbook, walks the rows, shows progress, keeps the count,
// groups the rows into transactions, and reports the end or the error.

#include <QChar>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "db/Database.h"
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
  // A modal message with an OK button; returns when the user has confirmed.
  virtual void showMessage(const QString& text) = 0;
};

// What a routine's work sees: the database, the front end, the count and,
// for a workbook routine, the current row.
class RunScope {
 public:
  RunScope(db::Connection& db, FrontEnd& ui, const Workbook* workbook, QChar decimalSeparator)
      : db(db), ui(ui), workbook_(workbook), decimalSeparator_(decimalSeparator) {}

  db::Connection& db;
  FrontEnd& ui;

  // The trimmed text of a cell of the current row; column is a letter ("A").
  QString cell(QStringView column) const;
  // The same, untrimmed, for the few places that use a text as it stands.
  QString rawCell(QStringView column) const;
  // The measured-number conversion of a workbook text: Currency::parse with
  // the decimal separator of the settings.
  Currency toCurrency(const QString& text) const { return Currency::parse(text, decimalSeparator_); }
  QChar decimalSeparator() const { return decimalSeparator_; }

  int row() const { return row_; }
  void showKey(const QString& key) { ui.setLabel(Label::Label5, key); }
  void addToCount(int n = 1) { count_ += n; }
  int count() const { return count_; }

 private:
  friend class RunFrame;
  const Workbook* workbook_;
  QChar decimalSeparator_;
  int row_ = 0;
  int count_ = 0;
};

using RowWork = std::function<void(RunScope&)>;

enum class Transactions : std::uint8_t {
  // Rows are committed in groups; a failing row ends the run with the rows
  // before it kept.
  Grouped,
  // The routine's whole run is one transaction: committed at its end, rolled
  // back when it ends by an error.
  WholeRun,
};

enum class ClosingMessage : std::uint8_t { Count, None };

struct Routine {
  std::string_view name;
  bool readsWorkbook = true;
  std::string_view description;
  int firstRow = 2;
  int lastRow = 0;
  // A workbook routine's work for one row; the frame sets Label1 first.
  RowWork row;
  // A routine without a workbook does all its work here, once.
  RowWork whole;
  // Called after the last row, before the closing message (texts of its own).
  RowWork finish;
  Transactions transactions = Transactions::Grouped;
  // A row that the database refuses is undone and the run goes on.
  bool goOnAfterRowError = false;
  ClosingMessage closing = ClosingMessage::Count;
};

// Every routine of the system, each named once.
std::span<const Routine> allRoutines();
const Routine* findRoutine(QStringView name);

// A run that ended by an error: the error's own text, with where it happened.
class RunError : public Error {
 public:
  RunError(const QString& message, int row, QString workbookPath)
      : Error(message), row_(row), workbookPath_(std::move(workbookPath)) {}
  int row() const { return row_; }  // 0 when no row was being handled
  const QString& workbookPath() const { return workbookPath_; }
  // "text (row 57 of /path/file.xls)"
  QString withPlace() const;

 private:
  int row_;
  QString workbookPath_;
};

struct RunOptions {
  QChar decimalSeparator = u',';
  // Grouped commits: at most this many rows or this many milliseconds.
  int commitEveryRows = 500;
  int commitEveryMs = 1000;
};

// Runs a routine from its first row to its end. Throws RunError when it ends
// by an error; by then the work of the failing row is undone and the
// transaction is committed (Grouped) or rolled back (WholeRun).
// Returns the count.
int runRoutine(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               const RunOptions& options = {});

}  // namespace conversor
