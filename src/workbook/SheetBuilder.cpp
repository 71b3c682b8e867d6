#include <QCoreApplication>
#include "workbook/SheetBuilder.h"

#include <algorithm>

namespace conversor {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

QString SheetTooLarge::reason() const {
  return Texts::tr("the first sheet is too large to read (more than %1 cells)").arg(maxCells);
}

QString SheetTextsTooLarge::reason() const {
  return Texts::tr("the texts of the first sheet are too large to read (more than %1 MiB)")
      .arg(kMaxSheetTextBytes >> 20);
}

QString outOfMemoryReason() { return Texts::tr("the workbook is too large to read (the memory ran out)"); }

void SheetBuilder::add(int row, int column, Cell&& cell) {
  if (++added_ > maxCells_) throw SheetTooLarge{maxCells_};
  push(row, sheet_.stored(column, std::move(cell)));
  checkTexts();
}

void SheetBuilder::addText(int row, int column, TextId text, Cell::Kind kind) {
  if (++added_ > maxCells_) throw SheetTooLarge{maxCells_};
  push(row, detail::StoredCell{column, kind, NumberStyle::General, false, text, 0});
}

void SheetBuilder::push(int row, const detail::StoredCell& cell) {
  if (row != row_) {
    flushRow();
    row_ = row;
  }
  rowCells_.push_back(cell);
}

void SheetBuilder::flushRow() {
  if (rowCells_.empty()) return;
  if (sheet_.columnCount(row_) == 0) {
    sheet_.storeRow(row_, rowCells_);
  } else {
    for (const detail::StoredCell& cell : rowCells_) late_.push_back({row_, cell});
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
    for (; it != late_.end() && it->row == row; ++it) rowCells_.push_back(it->cell);
    sheet_.storeRow(row, rowCells_);
    rowCells_.clear();
    first = it;
  }
  std::vector<LateCell>().swap(late_);
  std::vector<detail::StoredCell>().swap(rowCells_);
  sheet_.releaseScratch();
  return std::move(sheet_);
}

}  // namespace conversor
