#pragma once

// Rows whose writes travel to the engine several at a time (RowWindow): a
// window's rows are chosen, their keyed reads made ahead in one statement,
// each row run with its part kept, and the parts sent as one block that
// the engine applies whole or not at all. A window that fails anywhere
// falls back: nothing of it is written, the run's state is as before it,
// and its rows run again one by one; each fallback is counted, with its
// reason, for the summary.

#include <vector>

#include "db/BlockPart.h"
#include "routines/Routine.h"
#include "routines/frame/RowWalk.h"

namespace conversor {

class WindowCourse {
 public:
  WindowCourse(const Routine& routine, db::Connection& db, RunScope& scope, RowWalk& walk, FrontEnd& ui);

  // The rows of one window from `first`, done and sent: their states, to be
  // recorded. Empty when the window fell back: fallBackRows() rows from
  // `first` are then to run one by one. A fault of the routine (a row that
  // writes itself or a second part, or reads what the window did not read
  // ahead) ends the run.
  std::vector<RowState> run(int first);
  int fallBackRows() const { return fallBackRows_; }
  const WindowCounts& counts() const { return counts_; }

 private:
  std::vector<RowState> chooseRows(int first, int rows);
  std::optional<std::vector<RowState>> tryRows(std::vector<RowState>& rows);
  QHash<QString, std::any> readAhead(const std::vector<RowState>& rows) const;
  std::size_t rowsLeadingApart(const QHash<QString, std::any>& ahead, const std::vector<RowState>& rows) const;

  const Routine& routine_;
  db::Connection& db_;
  RunScope& scope_;
  RowWalk& walk_;
  FrontEnd& ui_;
  db::BlockWindow block_;
  std::size_t lastFitting_ = 0;  // rows of the last window whose parts fitted its block
  int fallBackRows_ = 0;
  WindowCounts counts_;
};

}  // namespace conversor
