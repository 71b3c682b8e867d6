#pragma once

// How the readers fill a Sheet: cells in the order the file gives them, each
// row stored once, and no more cells than the limit.

#include <QString>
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
  Sheet finish();

 private:
  void flushRow();

  // Files give a row's cells together, so they are held until the row
  // changes and the row is sized once. The cells of a row that comes back
  // after another wait to the end and are merged into it once: a file that
  // jumps between rows would otherwise rebuild them over and over.
  struct LateCell {
    int row;
    int column;
    Cell cell;
  };

  long long maxCells_;
  long long added_ = 0;
  int row_ = 0;
  std::vector<std::pair<int, Cell>> rowCells_;
  std::vector<LateCell> late_;
  Sheet sheet_;
};

}  // namespace conversor
