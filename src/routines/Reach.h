#pragma once

// What an update will reach, for the routines whose update does not say: a
// select with the update's own conditions counts the rows (field `qtd`) and
// those that hold what the update sets already (field `iguais`), before the
// update runs. Read only when the run reports its outcomes.

#include <QStringList>
#include <QStringView>
#include <optional>

#include "db/Journal.h"
#include "db/NamedStatement.h"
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
// writes. Both name their inputs (":CODE"), so one set of values serves
// them. `tags` are set by the update as well, but a row need not hold them
// to count as holding the values already (a login stamp).
class CountedUpdate {
 public:
  CountedUpdate(QStringView table, const db::Write::Values& assignments, QStringView condition,
                const db::Write::Values& tags = {});
  // The same update and count, reaching the table's records from `source`,
  // a derived table named S of the rows that lead to them (the records a
  // key table resolved: db::recordsOf), which meet the table (named T) as
  // `on` says ("T.RDB$DB_KEY = S.REGISTRO"): the engine walks the few
  // records the source gives in place of the whole table. The condition
  // still holds of every record changed or counted.
  CountedUpdate drivenBy(const QString& source, const QString& on) const;

  const db::Write& update() const { return update_; }
  const db::NamedStatement& count() const { return count_; }

  // Counts the reach when the run reports, then runs the update.
  std::optional<Reach> run(RunScope& run, const db::NamedParams& values) const;

  // The update as a row's part (RunScope::write): `inputs` typed as a
  // block's, named as the update names them; each name the update uses
  // must be one of them (else std::invalid_argument).
  db::BlockPart part(std::vector<db::BlockInput> inputs) const;
  // The count as a read by its one input, the key, named `key` and typed
  // `keyType` (as the part's input), which a window makes for all its rows
  // at once. A count with other inputs cannot be read so
  // (std::invalid_argument).
  KeyedRead reachByKey(const QString& key, const QString& keyType) const;

 private:
  CountedUpdate(db::Write update, db::NamedStatement count, db::Write::Values assignments, QString condition);

  db::Write update_;
  db::NamedStatement count_;
  db::Write::Values assignments_;
  QString condition_;
};

// Nothing when the run does not report; else the count. Throws what the
// select throws, like the update would.
std::optional<Reach> countReach(RunScope& run, const db::NamedStatement& count, const db::NamedParams& values);

// The row's outcome from its reach: not found when it reaches nothing,
// unchanged when every row held the value, else updated; nothing when the
// reach was not counted.
void reportReach(RunScope& run, const std::optional<Reach>& reach, const QString& notFound, const QString& unchanged,
                 const QString& updated);

}  // namespace conversor
