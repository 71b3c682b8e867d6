/*
 * Pairs an update with a select that counts, under the same condition, the rows it will reach and
 * how many of them hold its values already. Both texts are built from the same pieces, and
 * CountedUpdate keeps those pieces so that it can rebuild the count in another shape. A row run on
 * its own goes through run(), which counts and then writes; a window takes the write from part()
 * and the count from reachByKey(). Either way the two numbers form a Reach, which reportReach()
 * turns into an outcome.
 */
#include "routines/Reach.h"

#include <algorithm>
#include <stdexcept>

#include "db/Reads.h"

namespace conversor {

namespace {

// A row holds what the update sets when every assignment holds of it.
QString holdsAll(const db::Write::Values& assignments) {
  // Two assignments, A to :X and B to 1, give "A = :X and B = 1". An empty list would leave iif()
  // without a condition, so at least one assignment is needed. A comparison with null is not true
  // in SQL, so a null column never counts as holding its value.
  QStringList holds;
  for (const auto& [column, expression] : assignments) holds << column + QStringLiteral(" = ") + expression;
  return holds.join(QStringLiteral(" and "));
}

db::Write::Values joined(db::Write::Values assignments, const db::Write::Values& tags) {
  assignments.insert(assignments.end(), tags.begin(), tags.end());
  return assignments;
}

}  // namespace

// The tags go into the update only; assignments_ is kept without them, so drivenBy() builds its
// count by the same rule. One arg() call fills all three places, so a "%1" inside the condition is
// not replaced in turn.
CountedUpdate::CountedUpdate(QStringView table, const db::Write::Values& assignments, QStringView condition,
                             const db::Write::Values& tags)
    : update_(db::Write::update(table.toString(), joined(assignments, tags), condition.toString())),
      count_(QStringLiteral("select count(*) as qtd, sum(iif(%1, 1, 0)) as iguais from %2 where %3")
                 .arg(holdsAll(assignments), table, condition)),
      assignments_(assignments),
      condition_(condition.toString()) {}

CountedUpdate::CountedUpdate(db::Write update, db::NamedStatement count, db::Write::Values assignments,
                             QString condition)
    : update_(std::move(update)),
      count_(std::move(count)),
      assignments_(std::move(assignments)),
      condition_(std::move(condition)) {}

CountedUpdate CountedUpdate::drivenBy(const QString& source, const QString& on) const {
  // The pieces go in as given, with no "T." put before them, so a column name that the source
  // shares with the table would be ambiguous. A record that the source gives twice is counted
  // twice.
  db::NamedStatement count(
      QStringLiteral("select count(*) as qtd, sum(iif(%1, 1, 0)) as iguais from %2 join %3 T on %4 where %5")
          .arg(holdsAll(assignments_), source, update_.table(), on, condition_));
  return CountedUpdate(update_.drivenBy(source, on), std::move(count), assignments_, condition_);
}

std::optional<Reach> CountedUpdate::run(RunScope& run, const db::NamedParams& values) const {
  // The count must come first: after the write the rows would hold the new values and look
  // unchanged. The write then runs whatever the count found.
  std::optional<Reach> reach = countReach(run, count_, values);
  db::write(run.db, update_, values);
  return reach;
}

db::BlockPart CountedUpdate::part(std::vector<db::BlockInput> inputs) const {
  // Checked before the loop below moves the names out of the inputs. Case does not matter: an
  // input "code" serves :CODE.
  for (const QString& name : update_.plain().names())
    if (std::none_of(inputs.begin(), inputs.end(),
                     [&name](const db::BlockInput& input) { return input.name.compare(name, Qt::CaseInsensitive) == 0; }))
      throw std::invalid_argument("no block input for :" + name.toStdString() + " in: " + update_.text().toStdString());
  db::BlockPart part;
  for (db::BlockInput& input : inputs)
    part.input(std::move(input.name), std::move(input.type), std::move(input.value), std::move(input.foldedType));
  // In a block the update's names are the block's inputs: its text as written.
  part.write(update_);
  return part;
}

KeyedRead CountedUpdate::reachByKey(const QString& key, const QString& keyType) const {
  // The key may come in any case, but the count must name it and nothing else, since each slot of
  // the block passes one value.
  if (count_.names() != QStringList{key.toUpper()})
    throw std::invalid_argument("a count read by :" + key.toStdString() + " names other inputs: " +
                                count_.text().toStdString());
  // A slot left null is skipped and gives no row, so the rows follow the order of the filled
  // slots: three keys in C1 to C3 give three rows, and C4 to C16 none.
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
  // If no row comes back, two empty texts stand in, and toLongLong() makes 0 of each.
  const QStringList found = db::firstTexts(run.db, count, values, {u"qtd", u"iguais"}).value_or(QStringList{{}, {}});
  return Reach{found[0].toLongLong(), found[1].toLongLong()};
}

void reportReach(RunScope& run, const std::optional<Reach>& reach, const QString& notFound, const QString& unchanged,
                 const QString& updated) {
  if (!reach) return;
  // Tested before the next line, where 0 of 0 would pass for unchanged. With 3 rows reached, 3
  // already holding the values means unchanged and 2 means updated.
  if (reach->rows == 0) return run.outcome(Outcome::NotFound, notFound);
  if (reach->already == reach->rows) return run.outcome(Outcome::Unchanged, unchanged);
  run.outcome(Outcome::Updated, updated);
}

}  // namespace conversor
