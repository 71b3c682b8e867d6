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

// Thrown when the sheet's texts grow past kMaxSheetTextBytes.
struct SheetTextsTooLarge {
  QString reason() const;
};

// The reason a reader gives when memory runs out all the same.
QString outOfMemoryReason();

class SheetBuilder {
 public:
  explicit SheetBuilder(long long maxCells) : maxCells_(maxCells) {}

  // row counts from 1, column from 0. Throws SheetTooLarge at the cell past
  // the limit, before it takes any room, and SheetTextsTooLarge at the text
  // past the texts' limit.
  void add(int row, int column, Cell&& cell);
  // Throws SheetTooLarge now when `cells` more cells would pass the limit:
  // a file that repeats a row a million times is refused before it is
  // expanded.
  void expect(long long cells) const {
    if (cells > maxCells_ - added_) throw SheetTooLarge{maxCells_};
  }

  // A file's table of shared texts: each kept once in the sheet, and a cell
  // that shows one refers to it.
  using TextId = std::uint32_t;
  TextId keepText(QStringView text) {
    const TextId id = sheet_.keepText(text);
    checkTexts();
    return id;
  }
  // The same, but a short text kept a moment ago is not kept again.
  TextId keepRecurringText(QStringView text) {
    const TextId id = sheet_.keepRecurringText(text);
    checkTexts();
    return id;
  }
  void reserveTexts(std::size_t count) { sheet_.texts_.reserve(count); }
  // A text (or error) cell showing a kept text; the limit as for add().
  void addText(int row, int column, TextId text, Cell::Kind kind = Cell::Kind::Text);

  Sheet finish();

 private:
  void push(int row, const detail::StoredCell& cell);
  void checkTexts() const {
    if (sheet_.textCost_ > static_cast<std::size_t>(kMaxSheetTextBytes)) throw SheetTextsTooLarge{};
  }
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
