#pragma once

// What an update will reach, for the routines whose update does not say: a
// select with the update's own conditions counts the rows (field `qtd`) and
// those that hold what the update sets already (field `iguais`), before the
// update runs. Read only when the run reports its outcomes.

#include <QStringList>
#include <QStringView>
#include <optional>

#include "routines/Routine.h"

namespace conversor {

struct Reach {
  qint64 rows = 0;
  qint64 already = 0;
};

// An update that sets some columns of the rows meeting one condition, and
// the select that counts those rows and the ones that hold the values
// already: both are built here from the same table, assignments and
// condition, so the count never speaks of other rows than the update
// writes. Their parameters are the same: the assignments' values, in order,
// then the condition's.
class CountedUpdate {
 public:
  CountedUpdate(QStringView table, const QStringList& assignments, QStringView condition);

  const QString& update() const { return update_; }
  const QString& count() const { return count_; }

  // Counts the reach when the run reports, then runs the update.
  std::optional<Reach> run(RunScope& run, const db::Params& params) const;

  // For an update whose one parameter is a key (typed `keyType`, as in a
  // block's input): the update as a row's part (RunScope::write), and the
  // count as a read by that key, which a window makes for all its rows at
  // once. Both keep this one condition.
  db::BlockPart part(const QString& keyType, const QString& key) const;
  KeyedRead reachByKey(const QString& keyType) const;

 private:
  QString update_;
  QString count_;
};

// Nothing when the run does not report; else the count. Throws what the
// select throws, like the update would.
std::optional<Reach> countReach(RunScope& run, const QString& sql, const db::Params& params);

// The row's outcome from its reach: not found when it reaches nothing,
// unchanged when every row held the value, else updated; nothing when the
// reach was not counted.
void reportReach(RunScope& run, const std::optional<Reach>& reach, const QString& notFound, const QString& unchanged,
                 const QString& updated);

}  // namespace conversor
