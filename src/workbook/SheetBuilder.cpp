#include "workbook/SheetBuilder.h"

#include <algorithm>

namespace conversor {

QString SheetTooLarge::reason() const {
  return QStringLiteral("the first sheet is too large to read (more than %1 cells)").arg(maxCells);
}

QString outOfMemoryReason() { return QStringLiteral("the workbook is too large to read (the memory ran out)"); }

void SheetBuilder::add(int row, int column, Cell&& cell) {
  if (++added_ > maxCells_) throw SheetTooLarge{maxCells_};
  if (row != row_) {
    flushRow();
    row_ = row;
  }
  rowCells_.emplace_back(column, std::move(cell));
}

void SheetBuilder::flushRow() {
  if (rowCells_.empty()) return;
  if (sheet_.columnCount(row_) == 0) {
    sheet_.setRow(row_, rowCells_);
  } else {
    for (auto& [column, cell] : rowCells_) late_.push_back({row_, column, std::move(cell)});
  }
  rowCells_.clear();
}

Sheet SheetBuilder::finish() {
  flushRow();
  // Stable: the file's order decides which of two cells of a column stays.
  std::stable_sort(late_.begin(), late_.end(), [](const LateCell& a, const LateCell& b) { return a.row < b.row; });
  for (auto first = late_.begin(); first != late_.end();) {
    const int row = first->row;
    auto it = first;
    for (; it != late_.end() && it->row == row; ++it) rowCells_.emplace_back(it->column, std::move(it->cell));
    sheet_.setRow(row, rowCells_);
    rowCells_.clear();
    first = it;
  }
  late_.clear();
  return std::move(sheet_);
}

}  // namespace conversor
