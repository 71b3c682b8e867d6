#pragma once

// Before a run: whether the engine's statistics of the indexes the routine
// reads by (Routine::indexedTables) still fit their tables. Where they say
// an index was computed on far fewer rows than its table holds, the
// optimizer may combine it with the key that leads with the company (every
// row) and read a whole table for every row of the run.

#include <QString>
#include <functional>
#include <vector>

#include "db/IndexStatistics.h"

namespace conversor {

struct Routine;

// A table with fewer rows than this reads fast whatever the plan: its
// statistics are not worth a word.
inline constexpr std::int64_t kRowsWorthStatistics = 1000;
// A table's rows are counted no further than this.
inline constexpr std::int64_t kRowsCountedUpTo = 10000;

struct StaleIndex {
  db::IndexStatistics index;
  std::int64_t rows = 0;  // what the table holds, counted up to kRowsCountedUpTo
};

// The indexes on the routine's tables whose statistics no longer fit: those
// that say selectivity 0 on a table of kRowsWorthStatistics rows or more,
// and the unique ones computed on a tenth of the rows the table holds or
// fewer (a unique key has one key per row, so the count tells). Throws
// DatabaseError.
std::vector<StaleIndex> staleIndexes(db::Connection& db, const Routine& routine);

// The check a run makes before its first row. With `recompute`, the
// statistics of the stale indexes are recomputed first, each in a
// transaction of its own, and `notice` is told which; where the engine
// refuses (only the owner of the tables or an administrator may), `notice`
// is told so with the engine's text, and the run goes on. Whatever is still
// stale is then told to `notice` once, with the statements that recompute
// it. A database the check cannot read is left to the run, which meets the
// same fault in its own first step and says it there.
void checkIndexStatistics(db::Connection& db, const Routine& routine, bool recompute,
                          const std::function<void(const QString&)>& notice);

}  // namespace conversor
