#pragma once

// A run's transactions: when they start, when the rows' work is committed
// (in groups, or once at the end), what the journal is told before each
// commit, and what is kept when the run ends by an error. However a run
// ends, no transaction is left open on the connection.

#include <QElapsedTimer>

#include "routines/Routine.h"

namespace conversor {

class Commits {
 public:
  Commits(db::Connection& db, const Routine& routine, const RunOptions& options)
      : db_(db), routine_(routine), options_(options) {}

  // Starts the run's transaction, unless one is open.
  void begin();
  // The start step is in force before the first row, whatever the rows then
  // do: a run of grouped commits commits it at once.
  void startStepDone();
  // Row (or item) n is done, the last of `rows` done together: a group
  // whose rows or time are up is committed.
  void rowsDone(int n, int rows = 1);
  // The end of a run that met no error: a dry run rolls back, any other
  // commits.
  void finish();
  // The end of a run that met an error (its failing unit already undone):
  // keeps the rows before it (Grouped, unless a unit could not be taken
  // back) or nothing. A failure here does not hide the run's own error.
  // Returns whether the rows before are committed.
  bool endAfterError() noexcept;

  // A commit of the run failed: what it held may or may not be kept.
  bool commitFailed() const { return commitFailed_; }
  // A group (or the start step) is in the database for good.
  bool groupCommitted() const { return groupCommitted_; }

 private:
  void commitGroup();
  void commitNow();
  void journalCommitting();

  db::Connection& db_;
  const Routine& routine_;
  const RunOptions& options_;
  QElapsedTimer sinceCommit_;
  int rowsSinceCommit_ = 0;
  int lastRowDone_ = 0;  // 0 before the first
  bool commitFailed_ = false;
  bool groupCommitted_ = false;
};

}  // namespace conversor
