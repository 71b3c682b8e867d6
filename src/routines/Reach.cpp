#include "routines/Reach.h"

#include "db/Reads.h"

namespace conversor {

std::optional<Reach> countReach(RunScope& run, const QString& sql, const db::Params& params) {
  if (!run.reporting()) return std::nullopt;
  const QStringList found = db::firstTexts(run.db, sql, params, {u"qtd", u"iguais"}).value_or(QStringList{{}, {}});
  return Reach{found[0].toLongLong(), found[1].toLongLong()};
}

void reportReach(RunScope& run, const std::optional<Reach>& reach, const QString& notFound, const QString& unchanged,
                 const QString& updated) {
  if (!reach) return;
  if (reach->rows == 0) return run.outcome(Outcome::NotFound, notFound);
  if (reach->already == reach->rows) return run.outcome(Outcome::Unchanged, unchanged);
  run.outcome(Outcome::Updated, updated);
}

}  // namespace conversor
