#pragma once

// Taking a run back from its journal (UndoJournal): in one transaction, in
// the reverse order of its writes, it deletes what the run inserted,
// restores what it updated and inserts again what it deleted. Generators
// are not given back.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "db/Database.h"

namespace conversor {

// A record changed since the run wrote it: the undo changes nothing.
struct UndoConflict {
  QString table;
  QString key;     // "COD_EMP_ARE=1, COD_ARE=5", or all the values of a record without a key
  QString column;  // empty: the record itself (gone, or a key taken again)
  QString runValue;
  QString nowValue;
};

struct UndoReport {
  // The runs taken back: the one asked for and the parts of the same run
  // that resumed it or that it resumed, oldest first.
  std::vector<qint64> runs;
  // What the undo did (or, dry, would do), one line per record, in order.
  QStringList actions;
  std::vector<UndoConflict> conflicts;
  // The undo's own run in the log; 0 when it changed nothing.
  qint64 undoRun = 0;
};

// Undoes run `run`, or with `dryRun` only tells what it would do. Throws
// RunRefused when the run cannot be undone (no journal, undone already,
// its journal dropped, a run of its routine holding the lock) and
// DatabaseError for what the engine refuses; in both cases, as with
// conflicts, nothing is changed.
// `progress`, when set, is told after every `kUndoProgressEvery` records
// how many of them all are done.
inline constexpr int kUndoProgressEvery = 500;
UndoReport undoRun(db::Connection& db, qint64 run, bool dryRun,
                   const std::function<void(int done, int total)>& progress = {});

}  // namespace conversor
