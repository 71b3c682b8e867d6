#include "db/QueryWalk.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace conversor::db {

QueryWalk::QueryWalk(Connection& db, bool ownSnapshot, QString countSql) : db_(db), countSql_(std::move(countSql)) {
  // Outside a transaction every cursor would read in one of its own.
  if (ownSnapshot || !db.inTransaction()) snapshot_.emplace(db);
}

QueryWalk::QueryWalk(Connection& db, const QString& select, bool ownSnapshot)
    : QueryWalk(db, ownSnapshot, QStringLiteral("select count(*) as QTD from (%1)").arg(select)) {
  cursor_.emplace(open(select, {}));
}

QueryWalk::QueryWalk(Connection& db, OrderedTable table, bool ownSnapshot, int sliceRows)
    : QueryWalk(db, ownSnapshot, QStringLiteral("select count(*) as QTD from %1").arg(table.table)) {
  sliceRows_ = std::max(1, sliceRows);
  // The groups, each the least one past the last, found through the key.
  const QString least = QStringLiteral("select min(%1) as G from %2").arg(table.group, table.table);
  const QString past = least + QStringLiteral(" where %1 > ?").arg(table.group);
  for (;;) {
    const Cursor found = groups_.empty() ? open(least, {}) : open(past, {groups_.back()});
    if (found->isNull(u"G")) break;
    groups_.push_back(found->value(u"G"));
  }
  const QString fields = table.fields.join(QStringLiteral(", "));
  if (groups_.size() > std::size_t(kMostGroups)) {
    cursor_.emplace(open(QStringLiteral("select %1 from %2 order by %3, %4").arg(fields, table.table, table.order, table.group), {}));
    return;
  }
  table_ = std::move(table);
  lastSlice_ = groups_.empty();
  openSlice();
}

QueryWalk::~QueryWalk() = default;

Cursor QueryWalk::open(const QString& sql, const Params& params) {
  Statement& statement = db_.statement(sql);
  return snapshot_ ? Cursor(statement, *snapshot_, params) : Cursor(statement, params);
}

int QueryWalk::count() {
  const Cursor counted = open(countSql_, {});
  return int(counted->integer(u"QTD"));
}

void QueryWalk::openSlice() {
  const OrderedTable& t = *table_;
  while (!lastSlice_) {
    cursor_.reset();
    const QString after = sliceStart_ ? QStringLiteral(" and %1 > ?").arg(t.order) : QString();

    // Where the slice ends: the least of the groups' sliceRows-th value,
    // compared by the engine; none when every group has fewer left.
    QStringList members;
    Params params;
    for (const Param& group : groups_) {
      members << QStringLiteral("select V from (select first 1 skip %1 %2 as V from %3 where %4 = ?%5 order by %4, %2)")
                     .arg(sliceRows_ - 1)
                     .arg(t.order, t.table, t.group, after);
      params.emplace_back(group);
      if (sliceStart_) params.emplace_back(*sliceStart_);
    }
    std::optional<Param> end;
    {
      const Cursor least =
          open(QStringLiteral("select min(V) as V from (%1)").arg(members.join(QStringLiteral(" union all "))), params);
      if (!least->isNull(u"V")) end = least->value(u"V");
    }

    QStringList terms;
    params.clear();
    for (const Param& group : groups_) {
      QString term = QStringLiteral("(%1 = ?").arg(t.group) + after;
      params.emplace_back(group);
      if (sliceStart_) params.emplace_back(*sliceStart_);
      if (end) {
        term += QStringLiteral(" and %1 <= ?").arg(t.order);
        params.emplace_back(*end);
      }
      terms << term + u')';
    }
    cursor_.emplace(open(QStringLiteral("select %1 from %2 where %3 order by %4, %5")
                             .arg(t.fields.join(QStringLiteral(", ")), t.table,
                                  terms.join(QStringLiteral(" or ")), t.order, t.group),
                         params));
    if (!cursor_->eof()) {
      sliceStart_ = end;
      lastSlice_ = !end;
      return;
    }
    // A slice with an end holds at least the row it ends on; without it the
    // end was not read back exactly, and the next slice would begin where
    // this one did, for ever.
    if (end) throw std::logic_error("a slice of an ordered table ended on a value it does not hold");
    lastSlice_ = true;
  }
}

bool QueryWalk::eof() const { return !cursor_ || cursor_->eof(); }

void QueryWalk::next() {
  (*cursor_).next();
  if (cursor_->eof() && table_) openSlice();
}

QStringList QueryWalk::fieldNames() const {
  if (table_) return table_->fields;
  return (*cursor_)->fieldNames();
}

QString QueryWalk::textAt(int index) const { return (*cursor_)->textAt(index); }

}  // namespace conversor::db
