#include "workbook/Sheet.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace conversor {

namespace detail {

char* Arena::allocate(std::size_t bytes, std::uint32_t& address) {
  if (used_ + bytes > kChunk) {
    if (chunks_.size() >= (std::size_t{1} << (32 - kOffsetBits))) throw std::bad_alloc();
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(bytes, kChunk)));
    used_ = 0;
  }
  address = static_cast<std::uint32_t>((chunks_.size() - 1) << kOffsetBits | used_);
  char* place = chunks_.back().get() + used_;
  // A record of a chunk of its own fills it.
  used_ = bytes > kChunk ? kChunk : used_ + bytes;
  return place;
}

}  // namespace detail

namespace {

using detail::StoredCell;

// A cell's tag byte: how its value is held (the low three bits) and its
// number style (the next two).
enum Holding : unsigned char { kText, kError, kFalse, kTrue, kInteger, kDouble };
constexpr unsigned kStyleShift = 3;

void putVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

std::uint64_t takeVarint(const unsigned char*& p) {
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const unsigned char byte = *p++;
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) return value;
  }
}

void skipVarint(const unsigned char*& p) {
  while (*p++ >= 0x80) {
  }
}

// Whole numbers of up to 53 bits (every row number, code and count, most
// amounts in cents) go as short integers; -0 keeps its sign as a double.
bool asInteger(double value, std::int64_t& integer) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  if (!(value > -kLimit && value < kLimit) || value != std::trunc(value)) return false;
  if (value == 0 && std::signbit(value)) return false;
  integer = static_cast<std::int64_t>(value);
  return true;
}

std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

void putCell(std::string& out, const StoredCell& cell) {
  const auto style = static_cast<unsigned char>(static_cast<unsigned>(cell.style) << kStyleShift);
  std::int64_t integer = 0;
  switch (cell.kind) {
    case Cell::Kind::Text:
    case Cell::Kind::Error:
      out.push_back(static_cast<char>((cell.kind == Cell::Kind::Text ? kText : kError) | style));
      putVarint(out, cell.text);
      return;
    case Cell::Kind::Boolean: out.push_back(static_cast<char>((cell.boolean ? kTrue : kFalse) | style)); return;
    case Cell::Kind::Number:
      if (asInteger(cell.number, integer)) {
        out.push_back(static_cast<char>(kInteger | style));
        putVarint(out, zigzag(integer));
      } else {
        out.push_back(static_cast<char>(kDouble | style));
        char bytes[sizeof(double)];
        std::memcpy(bytes, &cell.number, sizeof bytes);
        out.append(bytes, sizeof bytes);
      }
      return;
    case Cell::Kind::Empty: return;
  }
}

// Reads a cell's tag and value.
void takeCell(const unsigned char*& p, StoredCell& cell) {
  const unsigned char tag = *p++;
  cell.style = static_cast<NumberStyle>(tag >> kStyleShift);
  cell.boolean = false;
  cell.number = 0;
  switch (tag & 7u) {
    case kText:
    case kError:
      cell.kind = (tag & 7u) == kText ? Cell::Kind::Text : Cell::Kind::Error;
      cell.text = static_cast<std::uint32_t>(takeVarint(p));
      return;
    case kFalse:
    case kTrue:
      cell.kind = Cell::Kind::Boolean;
      cell.boolean = (tag & 7u) == kTrue;
      return;
    case kInteger:
      cell.kind = Cell::Kind::Number;
      cell.number = static_cast<double>(unzigzag(takeVarint(p)));
      return;
    default:
      cell.kind = Cell::Kind::Number;
      std::memcpy(&cell.number, p, sizeof cell.number);
      p += sizeof cell.number;
      return;
  }
}

void skipCell(const unsigned char*& p) {
  const unsigned holding = *p++ & 7u;
  if (holding == kDouble) {
    p += sizeof(double);
  } else if (holding != kFalse && holding != kTrue) {
    skipVarint(p);
  }
}

bool byColumn(const StoredCell& a, const StoredCell& b) { return a.column < b.column; }

}  // namespace

// ---------------------------------------------------------------------------
// Texts: a varint of the length times two (plus one for UTF-16), then the
// characters, UTF-16 ones on an even address.

std::uint32_t Sheet::keepText(QStringView text) {
  const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
  scratch_.clear();
  putVarint(scratch_, static_cast<std::uint64_t>(text.size()) << 1 | (wide ? 1 : 0));
  const std::size_t header = scratch_.size();
  const std::size_t bytes = static_cast<std::size_t>(text.size()) * (wide ? 2 : 1);
  std::uint32_t address = 0;
  char* place = textBytes_.allocate(header + bytes + (wide ? 1 : 0), address);
  std::memcpy(place, scratch_.data(), header);
  char* data = place + header;
  if (wide) {
    if (reinterpret_cast<std::uintptr_t>(data) % 2 != 0) ++data;
    std::memcpy(data, text.utf16(), bytes);
  } else {
    for (qsizetype i = 0; i < text.size(); ++i) data[i] = static_cast<char>(text[i].unicode());
  }
  if (texts_.size() >= kNoRecord) throw std::bad_alloc();
  texts_.push_back(address);
  textCost_ += header + bytes + 1 + 2 * sizeof(std::uint32_t);
  return static_cast<std::uint32_t>(texts_.size() - 1);
}

std::uint32_t Sheet::keepRecurringText(QStringView text) {
  // Short texts only: those are the ones that recur (a flag, a name, a
  // code), and a long one would cost its comparison for nothing.
  constexpr qsizetype kLongest = 64;
  constexpr std::size_t kSlots = 4096;
  if (text.size() > kLongest) return keepText(text);
  if (recent_.empty()) recent_.resize(kSlots);
  const std::size_t hash = qHash(text);
  Recent& slot = recent_[hash % kSlots];
  if (slot.id != 0xFFFFFFFF && slot.hash == hash) {
    const SheetText kept = textOf(slot.id);
    if (kept.isLatin1() ? text == kept.latin1() : text == kept.utf16()) return slot.id;
  }
  slot = Recent{hash, keepText(text)};
  return slot.id;
}

SheetText Sheet::textOf(std::uint32_t id) const {
  if (id >= texts_.size()) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(textBytes_.at(texts_[id]));
  const std::uint64_t header = takeVarint(p);
  const bool wide = (header & 1) != 0;
  if (wide && reinterpret_cast<std::uintptr_t>(p) % 2 != 0) ++p;
  return {reinterpret_cast<const char*>(p), static_cast<qsizetype>(header >> 1), wide};
}

StoredCell Sheet::stored(int column, Cell&& cell) {
  StoredCell s{column, cell.kind, cell.style, cell.boolean, 0, cell.number};
  if (cell.kind == Cell::Kind::Text || cell.kind == Cell::Kind::Error) s.text = keepRecurringText(cell.text);
  return s;
}

// ---------------------------------------------------------------------------
// Rows: a varint of the count of cells and one of the column past the last.
// When the two are equal the cells are the columns from A on; otherwise each
// cell starts with the count of empty columns before it. Then each cell's tag
// and value.

void Sheet::storeRow(int row, std::vector<StoredCell>& cells) {
  std::erase_if(cells, [](const StoredCell& c) { return c.column < 0; });
  if (row < 1 || cells.empty()) return;
  if (static_cast<std::size_t>(row) > rows_.size()) rows_.resize(static_cast<std::size_t>(row), kNoRecord);
  std::uint32_t& record = rows_[static_cast<std::size_t>(row - 1)];
  if (record != kNoRecord) {
    // The row's cells first, so that the new ones of a column come after
    // them and replace them.
    std::vector<StoredCell> merged;
    readRow(row, merged);
    merged.insert(merged.end(), cells.begin(), cells.end());
    cells.swap(merged);
  }
  if (!std::is_sorted(cells.begin(), cells.end(), byColumn)) std::stable_sort(cells.begin(), cells.end(), byColumn);
  // The last cell of each column stays; an empty one leaves the column empty.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i + 1 < cells.size() && cells[i + 1].column == cells[i].column) continue;
    if (cells[i].kind != Cell::Kind::Empty) cells[kept++] = cells[i];
  }
  cells.resize(kept);
  if (cells.empty()) {
    record = kNoRecord;
    return;
  }
  const auto count = static_cast<std::uint64_t>(cells.size());
  const auto end = static_cast<std::uint64_t>(cells.back().column) + 1;
  scratch_.clear();
  putVarint(scratch_, count);
  putVarint(scratch_, end);
  int previous = -1;
  for (const StoredCell& cell : cells) {
    if (count != end) putVarint(scratch_, static_cast<std::uint64_t>(cell.column - previous - 1));
    previous = cell.column;
    putCell(scratch_, cell);
  }
  // A row stored again leaves its old record behind: only a file that
  // gives a row in pieces does that, and it is rare.
  char* place = records_.allocate(scratch_.size(), record);
  std::memcpy(place, scratch_.data(), scratch_.size());
}

void Sheet::readRow(int row, std::vector<StoredCell>& cells) const {
  for (RowCursor cursor(*this, row); cursor.next();) {
    cells.push_back(cursor.cell_);
    cells.back().column = cursor.column();
  }
}

void Sheet::releaseScratch() {
  std::string().swap(scratch_);
  std::vector<Recent>().swap(recent_);
  rows_.shrink_to_fit();
  texts_.shrink_to_fit();
}

Sheet::RowCursor::RowCursor(const Sheet& sheet, int row) : sheet_(sheet) {
  if (row < 1 || row > sheet.lastRow()) return;
  const std::uint32_t record = sheet.rows_[static_cast<std::size_t>(row - 1)];
  if (record == kNoRecord) return;
  p_ = reinterpret_cast<const unsigned char*>(sheet.records_.at(record));
  const std::uint64_t count = takeVarint(p_);
  dense_ = takeVarint(p_) == count;
  left_ = static_cast<std::uint32_t>(count);
}

bool Sheet::RowCursor::next() {
  if (left_ == 0) return false;
  --left_;
  column_ += dense_ ? 1 : static_cast<int>(takeVarint(p_)) + 1;
  takeCell(p_, cell_);
  return true;
}

SheetText Sheet::RowCursor::text() const {
  return cell_.kind == Cell::Kind::Text || cell_.kind == Cell::Kind::Error ? sheet_.textOf(cell_.text) : SheetText();
}

// ---------------------------------------------------------------------------

Cell Sheet::at(int row, int column) const {
  if (row < 1 || row > lastRow() || column < 0) return {};
  const std::uint32_t record = rows_[static_cast<std::size_t>(row - 1)];
  if (record == kNoRecord) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(records_.at(record));
  const std::uint64_t count = takeVarint(p);
  const std::uint64_t end = takeVarint(p);
  if (static_cast<std::uint64_t>(column) >= end) return {};
  StoredCell cell;
  if (count == end) {
    // Cells from A on: the ones before it are stepped over.
    for (int i = 0; i < column; ++i) skipCell(p);
  } else {
    int at = -1;
    for (std::uint64_t i = 0;; ++i) {
      if (i == count) return {};
      at += static_cast<int>(takeVarint(p)) + 1;
      if (at == column) break;
      if (at > column) return {};
      skipCell(p);
    }
  }
  takeCell(p, cell);
  Cell result{cell.kind, cell.style, cell.boolean, cell.number, {}};
  if (cell.kind == Cell::Kind::Text || cell.kind == Cell::Kind::Error) result.text = textOf(cell.text).toString();
  return result;
}

int Sheet::columnCount(int row) const {
  if (row < 1 || row > lastRow()) return 0;
  const std::uint32_t record = rows_[static_cast<std::size_t>(row - 1)];
  if (record == kNoRecord) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(records_.at(record));
  skipVarint(p);
  return static_cast<int>(takeVarint(p));
}

void Sheet::set(int row, int column, Cell cell) {
  std::vector<std::pair<int, Cell>> one;
  one.emplace_back(column, std::move(cell));
  setRow(row, one);
}

void Sheet::setRow(int row, std::vector<std::pair<int, Cell>>& cells) {
  std::vector<StoredCell> stored;
  stored.reserve(cells.size());
  for (auto& [column, cell] : cells) {
    if (column >= 0) stored.push_back(this->stored(column, std::move(cell)));
  }
  storeRow(row, stored);
}

}  // namespace conversor
