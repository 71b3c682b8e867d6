#include "routines/Reach.h"

#include <algorithm>
#include <stdexcept>

#include "db/Reads.h"

namespace conversor {

CountedUpdate::CountedUpdate(QStringView table, const QStringList& assignments, QStringView condition,
                             const QStringList& tags)
    : update_(QStringLiteral("update %1 set %2 where %3")
                  .arg(table, (assignments + tags).join(QStringLiteral(", ")), condition)),
      // A row holds what the update sets when every assignment holds of it.
      count_(QStringLiteral("select count(*) as qtd, sum(iif(%1, 1, 0)) as iguais from %2 where %3")
                 .arg(assignments.join(QStringLiteral(" and ")), table, condition)),
      table_(table.toString()),
      assignments_(assignments),
      condition_(condition.toString()),
      tags_(tags) {}

CountedUpdate::CountedUpdate(db::NamedStatement update, db::NamedStatement count, QString table,
                             QStringList assignments, QString condition, QStringList tags)
    : update_(std::move(update)),
      count_(std::move(count)),
      table_(std::move(table)),
      assignments_(std::move(assignments)),
      condition_(std::move(condition)),
      tags_(std::move(tags)) {}

CountedUpdate CountedUpdate::drivenBy(const QString& source, const QString& on) const {
  // A merge is driven by its source, where an update walks its table.
  db::NamedStatement update(QStringLiteral("merge into %1 T using %2 on %3 when matched and (%4) then update set %5")
                                .arg(table_, source, on, condition_, (assignments_ + tags_).join(QStringLiteral(", "))));
  db::NamedStatement count(
      QStringLiteral("select count(*) as qtd, sum(iif(%1, 1, 0)) as iguais from %2 join %3 T on %4 where %5")
          .arg(assignments_.join(QStringLiteral(" and ")), source, table_, on, condition_));
  return CountedUpdate(std::move(update), std::move(count), table_, assignments_, condition_, tags_);
}

std::optional<Reach> CountedUpdate::run(RunScope& run, const db::NamedParams& values) const {
  std::optional<Reach> reach = countReach(run, count_, values);
  db::execute(run.db, update_, values);
  return reach;
}

db::BlockPart CountedUpdate::part(std::vector<db::BlockInput> inputs) const {
  for (const QString& name : update_.names())
    if (std::none_of(inputs.begin(), inputs.end(),
                     [&name](const db::BlockInput& input) { return input.name.compare(name, Qt::CaseInsensitive) == 0; }))
      throw std::invalid_argument("no block input for :" + name.toStdString() + " in: " + update_.text().toStdString());
  db::BlockPart part;
  for (db::BlockInput& input : inputs)
    part.input(std::move(input.name), std::move(input.type), std::move(input.value), std::move(input.foldedType));
  // In a block the update's names are the block's inputs: its text as written.
  part.statements(update_.text() + QStringLiteral(";\n"));
  return part;
}

KeyedRead CountedUpdate::reachByKey(const QString& key, const QString& keyType) const {
  if (count_.names() != QStringList{key.toUpper()})
    throw std::invalid_argument("a count read by :" + key.toStdString() + " names other inputs: " +
                                count_.text().toStdString());
  constexpr int kSlots = 16;
  QString inputs, calls;
  for (int slot = 1; slot <= kSlots; ++slot) {
    inputs += QStringLiteral("%1C%2 %3 = ?").arg(slot == 1 ? QString() : QStringLiteral(", ")).arg(slot).arg(keyType);
    calls += QStringLiteral("IF (C%1 IS NOT NULL) THEN BEGIN EXECUTE PROCEDURE REACH(:C%1) RETURNING_VALUES :QTD, "
                            ":IGUAIS; SUSPEND; END\n")
                 .arg(slot);
  }
  // The sub-procedure's parameter takes the key's name, so the count runs
  // in it as written.
  return {.one = count_,
          .key = key,
          .many = QStringLiteral("EXECUTE BLOCK (%1) RETURNS (QTD BIGINT, IGUAIS BIGINT) AS\n"
                                 "DECLARE PROCEDURE REACH (%2 %3) RETURNS (QTD BIGINT, IGUAIS BIGINT) AS\n"
                                 "BEGIN\n%4 into :QTD, :IGUAIS;\nEND\nBEGIN\n%5END")
                      .arg(inputs, key, keyType, count_.text(), calls),
          .slots = kSlots,
          .decode = [](const db::Statement& row) {
            return std::any(Reach{row.integer(u"qtd"), row.integer(u"iguais")});
          }};
}

std::optional<Reach> countReach(RunScope& run, const db::NamedStatement& count, const db::NamedParams& values) {
  const QStringList found = db::firstTexts(run.db, count, values, {u"qtd", u"iguais"}).value_or(QStringList{{}, {}});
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
