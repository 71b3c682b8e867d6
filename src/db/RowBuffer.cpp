#include "db/RowBuffer.h"

#include <QRegularExpression>

namespace conversor::db {

namespace {

// Table and field names go into the statement text itself, so only plain
// names are taken.
void checkName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  if (!plain.match(name).hasMatch()) throw DatabaseError(QStringLiteral("'%1' is not a valid name").arg(name));
}

}  // namespace

RowBuffer::RowBuffer(Connection& connection, QString table) : connection_(connection), table_(std::move(table)) {
  checkName(table_);
}

void RowBuffer::append() {
  post();
  current_ = Row{};
  editing_ = true;
}

void RowBuffer::set(const QString& field, Param value) {
  if (!editing_) throw DatabaseError(QStringLiteral("The row buffer of %1 has no row being edited").arg(table_));
  checkName(field);
  for (auto& [name, old] : current_.fields) {
    if (name.compare(field, Qt::CaseInsensitive) == 0) {
      old = std::move(value);
      return;
    }
  }
  current_.fields.emplace_back(field, std::move(value));
}

void RowBuffer::post() {
  if (!editing_) return;
  pending_.push_back(std::move(current_));
  current_ = Row{};
  editing_ = false;
}

int RowBuffer::applyUpdates() {
  post();
  int refused = 0;
  std::vector<Row> kept;
  for (Row& row : pending_) {
    QString sql;
    Params params;
    if (row.fields.empty()) {
      sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_);
    } else {
      QStringList names;
      QStringList marks;
      for (const auto& [name, value] : row.fields) {
        names << name;
        marks << QStringLiteral("?");
        params.push_back(value);
      }
      sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table_, names.join(u", "), marks.join(u", "));
    }
    connection_.beginUnit();
    try {
      connection_.statement(sql).execute(params);
    } catch (const Error&) {
      // A value the column cannot take is a refusal like the engine's own.
      connection_.undoUnit();
      ++refused;
      kept.push_back(std::move(row));
      continue;
    }
    connection_.endUnit();
  }
  pending_ = std::move(kept);
  return refused;
}

void RowBuffer::close() {
  pending_.clear();
  current_ = Row{};
  editing_ = false;
}

}  // namespace conversor::db
