/*
 * Opens, commits and rolls back the transactions of one run. The work follows begin(), goes
 * through rowsDone() as rows finish, and ends in finish() or endAfterError(). Grouped runs commit
 * and begin again along the way; the others hold one transaction to the end. The number of the
 * last row done is kept throughout, because the journal is told it before a commit.
 */
#include "routines/frame/Commits.h"

namespace conversor {

void Commits::begin() {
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

void Commits::startStepDone() {
  if (routine_.transactions == Transactions::Grouped) commitGroup();
}

void Commits::rowsDone(int n, int rows) {
  // Set before the early return, since finish() passes this number to the journal for ungrouped
  // runs too.
  lastRowDone_ = n;
  if (routine_.transactions != Transactions::Grouped || options_.dryRun) return;
  rowsSinceCommit_ += rows;
  // With commitEveryRows at 500, three windows of 200 rows commit together at 600, as a window is
  // not split.
  if (rowsSinceCommit_ < options_.commitEveryRows && sinceCommit_.elapsed() < options_.commitEveryMs) return;
  commitGroup();
}

void Commits::finish() {
  if (!db_.inTransaction()) return;
  if (options_.dryRun) {
    db_.rollback();
    return;
  }
  journalCommitting();
  commitNow();
}

bool Commits::endAfterError() noexcept {
  const bool keeps = routine_.transactions == Transactions::Grouped && db_.trustworthy() && !options_.dryRun;
  try {
    if (!db_.inTransaction()) return keeps;
    if (keeps) {
      journalCommitting();
      db_.commit();
      return true;
    }
    db_.rollback();
  } catch (...) {
    // A failed commit can leave the transaction open. An exception leaving this noexcept function
    // would end the program, so the rollback's own error is dropped.
    try {
      if (db_.inTransaction()) db_.rollback();
    } catch (...) {
    }
  }
  return false;
}

void Commits::commitGroup() {
  if (options_.dryRun) return;  // one transaction, rolled back at the end
  if (db_.inTransaction()) {
    journalCommitting();
    commitNow();
    groupCommitted_ = true;
  }
  begin();
}

void Commits::commitNow() {
  try {
    db_.commit();
  } catch (...) {
    commitFailed_ = true;
    throw;
  }
}

// Tells the journal, inside the transaction, which rows the coming commit
// covers; nothing when no row is done yet or the run cannot write.
void Commits::journalCommitting() {
  if (options_.journal == nullptr || lastRowDone_ == 0) return;
  if (routine_.transactions == Transactions::ReadOnlySnapshot) return;
  options_.journal->committing(db_, lastRowDone_);
}

}  // namespace conversor
