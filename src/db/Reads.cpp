#include "db/Reads.h"

namespace conversor::db {

namespace {

template <typename Read>
auto withFirstRow(Connection& db, const QString& sql, const Params& params, Read read) {
  Statement& select = db.statement(sql);
  select.open(params);
  struct Closer {
    Statement& statement;
    ~Closer() {
      try {
        statement.close();
      } catch (...) {
        // The error that ended the read is the one to report.
      }
    }
  } closer{select};
  return read(select);
}

}  // namespace

std::optional<QString> firstText(Connection& db, const QString& sql, const Params& params, QStringView field) {
  return withFirstRow(db, sql, params, [field](Statement& s) -> std::optional<QString> {
    if (s.eof()) return std::nullopt;
    return s.text(field);
  });
}

std::optional<QStringList> firstTexts(Connection& db, const QString& sql, const Params& params,
                                      std::initializer_list<QStringView> fields) {
  return withFirstRow(db, sql, params, [fields](Statement& s) -> std::optional<QStringList> {
    if (s.eof()) return std::nullopt;
    QStringList texts;
    texts.reserve(qsizetype(fields.size()));
    for (QStringView field : fields) texts << s.text(field);
    return texts;
  });
}

std::int64_t firstInteger(Connection& db, const QString& sql, const Params& params, QStringView field) {
  return withFirstRow(db, sql, params, [field](Statement& s) -> std::int64_t { return s.eof() ? 0 : s.integer(field); });
}

Currency firstCurrency(Connection& db, const QString& sql, const Params& params, QStringView field) {
  return withFirstRow(db, sql, params, [field](Statement& s) -> Currency { return s.eof() ? Currency() : s.currency(field); });
}

bool hasRow(Connection& db, const QString& sql, const Params& params) {
  return withFirstRow(db, sql, params, [](Statement& s) { return !s.eof(); });
}

}  // namespace conversor::db
