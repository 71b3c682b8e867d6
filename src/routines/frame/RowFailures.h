#pragma once

// The rows a run goes on past: a row the engine refused after the routine
// said it may skip it (RunScope::skipRowOnDatabaseErrorFromHere), and, in
// a dry run, any row whose own fault ended its unit, so that one pass
// shows every row a real run would stop at. Each is said on the list, one
// line however many lines the text has, and in the row's outcome.

#include <exception>

#include "routines/Routine.h"

namespace conversor {

// The text an error ends a run or a row with: our own errors' messages,
// the engine's text, "Out of memory".
QString errorText(const std::exception& e);

class RowFailures {
 public:
  RowFailures(const Routine& routine, const RunOptions& options, FrontEnd& ui, const QString& workbookPath)
      : routine_(routine), options_(options), ui_(ui), workbookPath_(workbookPath) {}

  // Whether the run goes on after `e` ended the row's unit, undone. What
  // is not the row's own fault still ends it: the start step, a unit that
  // could not be taken back, the database gone, memory run out, a stop.
  bool goesOnAfter(const std::exception& e, const RowState& row, bool trustworthy) const;
  // The row failed and the run goes on: the list line is the text a real
  // run would end with; the report names the cell as it does for the row
  // that ends a run, none for a value the engine refused.
  void failed(RowState& row, const std::exception& e);
  // The row was skipped on the engine's refusal: "Linha 12 ignorada: <the
  // engine's text>".
  void refused(RowState& row, const db::DatabaseError& e);
  // Whether the run has gone on past the most failed rows a dry run lists,
  // and the text it then ends with.
  bool tooMany() const { return options_.maxErrors > 0 && failedRows_ >= options_.maxErrors; }
  QString tooManyText() const;

 private:
  const Routine& routine_;
  const RunOptions& options_;
  FrontEnd& ui_;
  const QString& workbookPath_;
  int failedRows_ = 0;
};

}  // namespace conversor
