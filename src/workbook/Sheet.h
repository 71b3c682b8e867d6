#pragma once

// The first sheet of a workbook as the readers leave it. A large sheet holds
// millions of cells, so it keeps them compactly: each row as one record of
// bytes (a tag per cell, whole numbers as short integers, other numbers as
// their eight bytes, texts by number), every text once in a pool (Latin-1
// where each of its characters fits, else UTF-16), and an empty position
// costs nothing. Records live in chunks that never move, so filling the
// sheet never copies what it already holds.

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace conversor {

// How a number cell's format shows it; decides its text.
enum class NumberStyle : std::uint8_t { General, Currency, DateTime };

// One cell of the first sheet as the file stores it: its value and, for a
// number, the style of its format. A formula cell is stored as its cached
// result.
struct Cell {
  enum class Kind : std::uint8_t { Empty, Text, Number, Boolean, Error };
  Kind kind = Kind::Empty;
  NumberStyle style = NumberStyle::General;
  bool boolean = false;
  double number = 0;
  QString text;  // Text: the text; Error: the error value such as "#N/A"
};

namespace detail {

// Bytes in chunks of a mebibyte that never move, each record addressed by a
// 32-bit number: the chunk and the offset in it. A record larger than a
// chunk gets a chunk of its own.
class Arena {
 public:
  char* allocate(std::size_t bytes, std::uint32_t& address);
  const char* at(std::uint32_t address) const { return chunks_[address >> kOffsetBits].get() + (address & kOffsetMask); }

 private:
  static constexpr unsigned kOffsetBits = 20;
  static constexpr std::uint32_t kOffsetMask = (std::uint32_t{1} << kOffsetBits) - 1;
  static constexpr std::size_t kChunk = std::size_t{1} << kOffsetBits;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = kChunk;  // of the last chunk
};

// A cell on its way into a row record: its text already in the pool.
struct StoredCell {
  int column = 0;
  Cell::Kind kind = Cell::Kind::Empty;
  NumberStyle style = NumberStyle::General;
  bool boolean = false;
  std::uint32_t text = 0;  // Text, Error: the text's number in the pool
  double number = 0;
};

}  // namespace detail

// A text as the sheet holds it, valid while the sheet lives.
class SheetText {
 public:
  SheetText() = default;
  SheetText(const char* data, qsizetype size, bool wide) : data_(data), size_(size), wide_(wide) {}
  bool isEmpty() const { return size_ == 0; }
  bool isLatin1() const { return !wide_; }
  QLatin1StringView latin1() const { return {data_, size_}; }                            // when isLatin1()
  QStringView utf16() const { return {reinterpret_cast<const char16_t*>(data_), size_}; }  // otherwise
  QString toString() const { return wide_ ? utf16().toString() : QString(latin1()); }

 private:
  const char* data_ = nullptr;
  qsizetype size_ = 0;
  bool wide_ = false;
};

class Sheet {
 public:
  Sheet() = default;
  Sheet(Sheet&&) noexcept = default;
  Sheet& operator=(Sheet&&) noexcept = default;
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // row counts from 1, column from 0 (A). Cells outside the stored range are
  // empty. A copy: a text cell's text is its own.
  Cell at(int row, int column) const;
  void set(int row, int column, Cell cell);
  // Stores cells of one row, given as (column, cell) in any order: a later
  // cell of a column replaces an earlier one (an empty one clears it), and
  // the row keeps what it held in the other columns.
  void setRow(int row, std::vector<std::pair<int, Cell>>& cells);
  int lastRow() const { return static_cast<int>(rows_.size()); }
  // One past the last stored column of a row (0 for an empty row).
  int columnCount(int row) const;
  bool date1904 = false;

  // Steps through the stored cells of one row in column order, without a
  // copy of any text:
  //   for (Sheet::RowCursor c(sheet, row); c.next();) ... c.column(), c.kind() ...
  class RowCursor {
   public:
    RowCursor(const Sheet& sheet, int row);
    bool next();
    int column() const { return column_; }
    Cell::Kind kind() const { return cell_.kind; }
    NumberStyle style() const { return cell_.style; }
    bool boolean() const { return cell_.boolean; }
    double number() const { return cell_.number; }
    SheetText text() const;  // Text and Error cells
    // The cell as a Cell without its text (for a number's or truth value's
    // text).
    Cell value() const { return Cell{cell_.kind, cell_.style, cell_.boolean, cell_.number, {}}; }

   private:
    friend class Sheet;
    const Sheet& sheet_;
    const unsigned char* p_ = nullptr;
    std::uint32_t left_ = 0;
    bool dense_ = true;
    int column_ = -1;
    detail::StoredCell cell_;
  };

 private:
  friend class SheetBuilder;
  static constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;

  std::uint32_t keepText(QStringView text);
  // The same, but a text kept a moment ago is found and not kept again.
  std::uint32_t keepRecurringText(QStringView text);
  SheetText textOf(std::uint32_t id) const;
  detail::StoredCell stored(int column, Cell&& cell);
  void storeRow(int row, std::vector<detail::StoredCell>& cells);
  void readRow(int row, std::vector<detail::StoredCell>& cells) const;
  void releaseScratch();

  detail::Arena records_;
  std::vector<std::uint32_t> rows_;  // rows_[row - 1]: its record, or kNoRecord
  detail::Arena textBytes_;
  std::vector<std::uint32_t> texts_;  // each text's place in textBytes_
  std::size_t textCost_ = 0;           // bytes the texts take, with their places
  struct Recent {
    std::size_t hash = 0;
    std::uint32_t id = 0xFFFFFFFF;
  };
  std::vector<Recent> recent_;  // texts kept lately, by their hash
  std::string scratch_;         // a record while it is built
};

}  // namespace conversor
