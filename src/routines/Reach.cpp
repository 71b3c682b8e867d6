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

db::BlockPart CountedUpdate::part(const QString& keyType, const QString& key) const {
  db::BlockPart part;
  part.input(QStringLiteral("KEY"), keyType, key).statements(QString(update_).replace(u'?', QStringLiteral(":KEY")) +
                                                             QStringLiteral(";\n"));
  return part;
}

KeyedRead CountedUpdate::reachByKey(const QString& keyType) const {
  constexpr int kSlots = 16;
  QString inputs, calls;
  for (int slot = 1; slot <= kSlots; ++slot) {
    inputs += QStringLiteral("%1C%2 %3 = ?").arg(slot == 1 ? QString() : QStringLiteral(", ")).arg(slot).arg(keyType);
    calls += QStringLiteral("IF (C%1 IS NOT NULL) THEN BEGIN EXECUTE PROCEDURE REACH(:C%1) RETURNING_VALUES :QTD, "
                            ":IGUAIS; SUSPEND; END\n")
                 .arg(slot);
  }
  return {.one = count_,
          .many = QStringLiteral("EXECUTE BLOCK (%1) RETURNS (QTD BIGINT, IGUAIS BIGINT) AS\n"
                                 "DECLARE PROCEDURE REACH (KEY %2) RETURNS (QTD BIGINT, IGUAIS BIGINT) AS\n"
                                 "BEGIN\n%3 into :QTD, :IGUAIS;\nEND\nBEGIN\n%4END")
                      .arg(inputs, keyType, QString(count_).replace(u'?', QStringLiteral(":KEY")), calls),
          .slots = kSlots,
          .whenReporting = true,
          .decode = [](const db::Statement& row) {
            return std::any(Reach{row.integer(u"qtd"), row.integer(u"iguais")});
          }};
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
