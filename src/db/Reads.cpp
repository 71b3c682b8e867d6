/*
 * Opens a select, hands its first row to a small reader function and returns what the reader made
 * of it before the cursor goes out of scope. The public reads differ in the reader they pass, and
 * so in their answer to an empty result: nothing for texts, zero for numbers, false for hasRow.
 * The forms taking a NamedStatement turn it into statement text and parameters and then join the
 * same path.
 */
#include "db/Reads.h"

namespace conversor::db {

namespace {

// The reader's result is returned by value and must not refer to the row, as the cursor ends with
// this function.
template <typename Read>
auto withFirstRow(Connection& db, const QString& sql, const Params& params, Read read) {
  const Cursor first(db, sql, params);
  return read(*first);
}

}  // namespace

std::optional<QString> firstText(Connection& db, const QString& sql, const Params& params, QStringView field) {
  return withFirstRow(db, sql, params, [field](const Statement& s) -> std::optional<QString> {
    if (s.eof()) return std::nullopt;
    return s.text(field);
  });
}

std::optional<QStringList> firstTexts(Connection& db, const QString& sql, const Params& params,
                                      std::initializer_list<QStringView> fields) {
  return withFirstRow(db, sql, params, [fields](const Statement& s) -> std::optional<QStringList> {
    if (s.eof()) return std::nullopt;
    QStringList texts;
    texts.reserve(qsizetype(fields.size()));
    for (QStringView field : fields) texts << s.text(field);
    return texts;
  });
}

std::optional<QString> firstText(Connection& db, const NamedStatement& select, const NamedParams& values,
                                 QStringView field) {
  return firstText(db, select.sql(), select.params(values), field);
}

std::optional<QStringList> firstTexts(Connection& db, const NamedStatement& select, const NamedParams& values,
                                      std::initializer_list<QStringView> fields) {
  return firstTexts(db, select.sql(), select.params(values), fields);
}

std::int64_t firstInteger(Connection& db, const QString& sql, const Params& params, QStringView field) {
  // A stored 0 and an empty result look the same here; hasRow tells them apart.
  return withFirstRow(db, sql, params, [field](const Statement& s) -> std::int64_t { return s.eof() ? 0 : s.integer(field); });
}

Currency firstCurrency(Connection& db, const QString& sql, const Params& params, QStringView field) {
  return withFirstRow(db, sql, params, [field](const Statement& s) -> Currency { return s.eof() ? Currency() : s.currency(field); });
}

bool hasRow(Connection& db, const QString& sql, const Params& params) {
  return withFirstRow(db, sql, params, [](const Statement& s) { return !s.eof(); });
}

}  // namespace conversor::db
