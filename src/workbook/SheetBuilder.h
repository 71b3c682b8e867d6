#pragma once

// How the readers fill a Sheet: cells in the order the file gives them, each
// row stored once, and no more cells than the limit.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "workbook/Workbook.h"

namespace conversor {

// Thrown by SheetBuilder::add past the limit; the reader names the file.
struct SheetTooLarge {
  long long maxCells;
  QString reason() const;
};

// The reason a reader gives when memory runs out all the same.
QString outOfMemoryReason();

class SheetBuilder {
 public:
  explicit SheetBuilder(long long maxCells) : maxCells_(maxCells) {}

  // row counts from 1, column from 0. Throws SheetTooLarge at the cell past
  // the limit, before it takes any room.
  void add(int row, int column, Cell&& cell);

  // A file's table of shared texts: each kept once in the sheet, and a cell
  // that shows one refers to it.
  using TextId = std::uint32_t;
  TextId keepText(QStringView text) { return sheet_.keepText(text); }
  void reserveTexts(std::size_t count) { sheet_.texts_.reserve(count); }
  // A text cell showing a kept text; the limit as for add().
  void addText(int row, int column, TextId text);

  Sheet finish();

 private:
  void push(int row, const detail::StoredCell& cell);
  void flushRow();

  // Files give a row's cells together, so they are held until the row
  // changes and the row is stored once. The cells of a row that comes back
  // after another wait to the end and are merged into it once: a file that
  // jumps between rows would otherwise rebuild them over and over.
  struct LateCell {
    int row;
    detail::StoredCell cell;
  };

  long long maxCells_;
  long long added_ = 0;
  int row_ = 0;
  std::vector<detail::StoredCell> rowCells_;
  std::vector<LateCell> late_;
  Sheet sheet_;
};

}  // namespace conversor
