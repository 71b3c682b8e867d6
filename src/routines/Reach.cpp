#include "routines/Reach.h"

#include "db/Reads.h"

namespace conversor {

CountedUpdate::CountedUpdate(QStringView table, const QStringList& assignments, QStringView condition)
    : update_(QStringLiteral("update %1 set %2 where %3").arg(table, assignments.join(QStringLiteral(", ")), condition)),
      // A row holds what the update sets when every assignment holds of it.
      count_(QStringLiteral("select count(*) as qtd, sum(iif(%1, 1, 0)) as iguais from %2 where %3")
                 .arg(assignments.join(QStringLiteral(" and ")), table, condition)) {}

std::optional<Reach> CountedUpdate::run(RunScope& run, const db::Params& params) const {
  std::optional<Reach> reach = countReach(run, count_, params);
  run.db.execute(update_, params);
  return reach;
}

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
