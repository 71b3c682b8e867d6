#include "routines/frame/RowWalk.h"

#include <QCoreApplication>
#include <algorithm>

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RunFrame)
};

}  // namespace

RowWalk::RowWalk(const Routine& routine, const Workbook& workbook, int fromRow)
    : source_(RowSource::Workbook),
      first_(fromRow == 0 ? routine.firstRow : fromRow),
      last_(routine.lastRow),
      dataEnd_(std::min(workbook.sheet().lastRow(), routine.lastRow)),
      total_(std::max(0, dataEnd_ - first_ + 1)) {}

// The list is read in a snapshot of its own, which the rows' commits do not
// end and their writes do not reach, so the items are those of the
// database as it was when the walk began; or, where the run reads in one
// snapshot or its start step's writes are not yet committed, in the run's
// own transaction.
RowWalk::RowWalk(const Routine& routine, db::Connection& db, bool ownSnapshot, int fromItem)
    : source_(RowSource::Query) {
  if (routine.orderedTable) {
    query_.emplace(db, *routine.orderedTable, ownSnapshot);
  } else {
    query_.emplace(db, QString::fromUtf8(routine.query.data(), qsizetype(routine.query.size())), ownSnapshot);
  }
  total_ = query_->count();
  const QStringList all = query_->fieldNames();
  names_ = routine.queryFields.isEmpty() ? all : routine.queryFields;
  for (const QString& name : names_) {
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    if (found == all.end()) throw db::DatabaseError(Texts::tr("Field '%1' not found").arg(name));
    kept_.push_back(int(found - all.begin()));
  }
  for (; itemsFrom_ < fromItem && !query_->eof(); ++itemsFrom_) query_->next();
  first_ = itemsFrom_;
}

bool RowWalk::has(int n) {
  if (source_ != RowSource::Query) return n <= last_;
  while (n >= itemsFrom_ + int(items_.size())) {
    if (!query_ || query_->eof()) return false;
    QStringList item;
    item.reserve(qsizetype(kept_.size()));
    for (int index : kept_) item << query_->textAt(index);
    items_.push_back(std::move(item));
    query_->next();
  }
  return true;
}

RowState RowWalk::state(int n) const {
  RowState row{.row = n};
  // A deque keeps its elements in place as it grows at the back and
  // shrinks at the front: a window's rows point at their items until done.
  if (source_ == RowSource::Query) row.item = &items_[std::size_t(n - itemsFrom_)];
  return row;
}

bool RowWalk::counts(const RowState& row) const {
  if (source_ != RowSource::Workbook || row.row <= dataEnd_) return true;
  return row.outcome && row.outcome->first != Outcome::Skipped;
}

std::optional<int> RowWalk::progressAfter(int n) const {
  if (source_ != RowSource::Workbook) return n;
  if (n > dataEnd_) return std::nullopt;
  return n - first_ + 1;
}

void RowWalk::done(int n) {
  while (itemsFrom_ <= n && !items_.empty()) {
    items_.pop_front();
    ++itemsFrom_;
  }
}

int rowsPastLast(const Routine& routine, const Workbook& workbook) {
  int rows = 0;
  const Sheet& sheet = workbook.sheet();
  for (int row = routine.lastRow + 1; row <= sheet.lastRow(); ++row) {
    for (Sheet::RowCursor cell(sheet, row); cell.next();) {
      if (cell.kind() == Cell::Kind::Empty) continue;
      if (cell.kind() == Cell::Kind::Text && cell.text().toString().trimmed().isEmpty()) continue;
      ++rows;
      break;
    }
  }
  return rows;
}

}  // namespace conversor
