#include "db/RowBuffer.h"

#include <QRegularExpression>

#include "db/Journal.h"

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

int RowBuffer::applyUpdates() { return apply(nullptr); }

void RowBuffer::applyUpdates(QStringList& refusals) { apply(&refusals); }

int RowBuffer::apply(QStringList* refusals) {
  post();
  int refused = 0;
  // Rows are never moved out while applying: on every way out, the written
  // (and, when asked, the refused) ones leave the list and the others stay
  // in it whole and in order, so an apply broken off by a failure of the
  // transaction itself neither sends a written row again nor loses one not
  // yet written.
  std::vector<bool> gone(pending_.size(), false);
  const auto dropGone = [&]() noexcept {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (gone[i]) continue;
      if (kept != i) pending_[kept] = std::move(pending_[i]);
      ++kept;
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(kept), pending_.end());
  };
  try {
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const Row& row = pending_[i];
      Write::Values values;
      NamedParams named;
      for (const auto& [name, value] : row.fields) {
        const QString input = QStringLiteral("F%1").arg(values.size());
        values.emplace_back(name, u':' + input);
        named.push_back({input, value});
      }
      const Write insert = Write::insert(table_, std::move(values));
      Unit unit(connection_);
      bool accepted = false;
      QString refusal;
      try {
        write(connection_, insert, named);
        accepted = true;
      } catch (const Error& e) {
        // A value the column cannot take is a refusal like the engine's own.
        refusal = e.message();
      }
      if (accepted) {
        // Written, whatever the end of its unit does.
        gone[i] = true;
        unit.keep();
      } else {
        ++refused;
        if (!unit.undo()) throw DatabaseError(refusal);
        if (refusals != nullptr) {
          refusals->append(refusal);
          gone[i] = true;
        }
      }
    }
  } catch (...) {
    dropGone();
    throw;
  }
  dropGone();
  return refused;
}

void RowBuffer::close() {
  pending_.clear();
  current_ = Row{};
  editing_ = false;
}

}  // namespace conversor::db
