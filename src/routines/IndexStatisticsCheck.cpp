#include "routines/IndexStatisticsCheck.h"

#include <QCoreApplication>
#include <QStringList>
#include <map>

#include "routines/Routine.h"

namespace conversor {

namespace {

// The check's texts, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(IndexStatistics)
};

// A unique index computed on this many times fewer keys than its table's
// rows no longer describes it.
constexpr std::int64_t kFarOff = 10;

bool stale(const db::IndexStatistics& index, std::int64_t rows) {
  if (rows < kRowsWorthStatistics) return false;
  if (index.keysWhenComputed == 0) return true;
  // A key that is not unique may repeat: how many rows it covered then is
  // unknown, so its count says nothing.
  return index.unique && rows >= index.keysWhenComputed * kFarOff;
}

QString rowsText(std::int64_t rows) {
  return rows >= kRowsCountedUpTo ? Texts::tr("%1 rows or more").arg(rows) : Texts::tr("%1 rows").arg(rows);
}

QString warning(const std::vector<StaleIndex>& indexes) {
  QStringList lines;
  lines << Texts::tr("The engine's statistics of these indexes were computed on far fewer rows than their tables "
                     "hold now (an index made on an empty table keeps selectivity 0 until recomputed): the engine "
                     "may read a whole table for every row of this run.");
  for (const StaleIndex& stale : indexes) {
    const db::IndexStatistics& index = stale.index;
    lines << (index.keysWhenComputed == 0
                  ? Texts::tr("  %1 on %2 (%3): selectivity 0; the table holds %4")
                        .arg(index.index, index.table, index.columns, rowsText(stale.rows))
                  : Texts::tr("  %1 on %2 (%3): computed on %4 keys; the table holds %5")
                        .arg(index.index, index.table, index.columns)
                        .arg(index.keysWhenComputed)
                        .arg(rowsText(stale.rows)));
  }
  lines << Texts::tr("A database administrator (the owner of the tables, or an administrator) recomputes them "
                     "with:");
  for (const StaleIndex& stale : indexes) lines << db::recomputeStatement(stale.index.index);
  lines << Texts::tr("Or let the run recompute them: --recompute-statistics, or RecomputeStatistics=1 in [Conexao] "
                     "of the settings.");
  return lines.join(u'\n');
}

}  // namespace

std::vector<StaleIndex> staleIndexes(db::Connection& db, const Routine& routine) {
  std::vector<StaleIndex> found;
  std::map<QString, std::int64_t> rowsOf;
  for (const db::IndexStatistics& index : db::indexStatistics(db, routine.indexedTables)) {
    auto rows = rowsOf.find(index.table);
    if (rows == rowsOf.end())
      rows = rowsOf.emplace(index.table, db::rowsUpTo(db, index.table, kRowsCountedUpTo)).first;
    if (stale(index, rows->second)) found.push_back({index, rows->second});
  }
  return found;
}

void checkIndexStatistics(db::Connection& db, const Routine& routine, bool recompute,
                          const std::function<void(const QString&)>& notice) {
  if (routine.indexedTables.isEmpty()) return;
  std::vector<StaleIndex> indexes;
  try {
    indexes = staleIndexes(db, routine);
    if (indexes.empty()) return;
    if (recompute) {
      QStringList done;
      try {
        for (const StaleIndex& stale : indexes) {
          db::recomputeStatistics(db, stale.index.index);
          done << stale.index.index;
        }
      } catch (const db::ConnectionLost&) {
        throw;
      } catch (const db::DatabaseError& e) {
        // One refusal is the user's right to all of them: the same owner
        // holds every table of ours.
        notice(Texts::tr("The statistics of %1 could not be recomputed: only the owner of its table or an "
                         "administrator may, and the engine refused (%2). The run goes on.")
                   .arg(indexes[static_cast<std::size_t>(done.size())].index.index, e.message()));
      }
      if (!done.isEmpty()) notice(Texts::tr("Recomputed the statistics of the indexes %1.").arg(done.join(u", ")));
      indexes = staleIndexes(db, routine);
      if (indexes.empty()) return;
    }
  } catch (const db::DatabaseError&) {
    // The run's own first step meets the same fault and says it there, as
    // a run error: a word here would only say it twice.
    return;
  }
  notice(warning(indexes));
}

}  // namespace conversor
