// conversor cells: the text of every non-empty cell of a workbook's first
// sheet, as a routine would read it.

#include <QStringEncoder>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "workbook/Workbook.h"

namespace conversor::cli {

namespace {

// The cell listing's output: lines gathered in a buffer and written in
// large pieces, each line built in place from the cell's address and text.
class CellListing {
 public:
  CellListing() : buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)), capacity_(kCapacity) {}
  ~CellListing() { flush(); }
  CellListing(const CellListing&) = delete;
  CellListing& operator=(const CellListing&) = delete;

  // "B12<TAB>text" with the text's line breaks shown as \r and \n, so
  // that one cell stays one line.
  void line(int row, int column, QLatin1StringView prefix, QLatin1StringView text) {
    // A character takes at most two bytes, as does an escaped line break.
    char* out = room(row, prefix.size() + 2 * text.size());
    out = address(out, column);
    out = std::copy(prefix.begin(), prefix.end(), out);
    for (const char byte : text) {
      const auto c = static_cast<unsigned char>(byte);
      if (c >= 0x80) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
      } else if (c == '\r' || c == '\n') {
        *out++ = '\\';
        *out++ = c == '\r' ? 'r' : 'n';
      } else {
        *out++ = static_cast<char>(c);
      }
    }
    endLine(out);
  }

  void line(int row, int column, QLatin1StringView prefix, QStringView text) {
    char* out = room(row, prefix.size() + encoder_.requiredSpace(text.size()));
    out = address(out, column);
    out = std::copy(prefix.begin(), prefix.end(), out);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i].unicode();
      if (unit != u'\r' && unit != u'\n') continue;
      out = encoder_.appendToBuffer(out, text.sliced(from, i - from));
      *out++ = '\\';
      *out++ = unit == u'\r' ? 'r' : 'n';
      from = i + 1;
    }
    out = encoder_.appendToBuffer(out, text.sliced(from));
    endLine(out);
  }

  // A number's or truth value's line; its text holds no line break.
  void valueLine(int row, int column, const Cell& cell, bool date1904) {
    char* out = address(room(row, kMaxValueText), column);
    endLine(writeValueText(out, cell, date1904));
  }

  void flush() {
    if (used_ == 0) return;
    std::fwrite(buffer_.get(), 1, used_, stdout);
    std::fflush(stdout);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;
  static constexpr std::size_t kCapacity = 2 * kFlushAt;
  static constexpr qsizetype kAddress = 24;  // letters, digits, a tab and the line's end

  // Room for a line of an address and `bytes` more; the row's digits are
  // spelled once for all its cells.
  char* room(int row, qsizetype bytes) {
    const auto needed = static_cast<std::size_t>(bytes + kAddress);
    if (used_ + needed > capacity_) {
      flush();
      if (needed > capacity_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(needed);
        capacity_ = needed;
      }
    }
    if (row != digitsRow_) {
      digitsRow_ = row;
      digitsLength_ = static_cast<int>(std::to_chars(digits_, digits_ + sizeof digits_, row).ptr - digits_);
    }
    return buffer_.get() + used_;
  }

  // The column's letters and the row's digits that room() spelled.
  char* address(char* out, int column) {
    char letters[8];
    int count = 0;
    for (int c = column + 1; c > 0 && count < 8; c = (c - 1) / 26) letters[count++] = static_cast<char>('A' + (c - 1) % 26);
    while (count > 0) *out++ = letters[--count];
    out = std::copy(digits_, digits_ + digitsLength_, out);
    *out++ = '\t';
    return out;
  }

  void endLine(char* out) {
    *out++ = '\n';
    used_ = static_cast<std::size_t>(out - buffer_.get());
    if (used_ >= kFlushAt) flush();
  }

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int digitsRow_ = -1;
  char digits_[12] = {};
  int digitsLength_ = 0;
  // As QString::toUtf8 encodes; stateless, so that each piece stands alone.
  QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

struct CellRange {
  CellAddress first;
  CellAddress last;
};

// Whichever part of a range is wrong, the range is the user's to mend.
CellRange parseRange(const QString& text) {
  const QStringList ends = text.split(u':');
  try {
    if (ends.size() <= 2) return {CellAddress::parse(ends[0]), CellAddress::parse(ends.value(1, ends[0]))};
  } catch (const Error&) {
  }
  throw UsageError(Cli::tr("'%1' is not a range such as A1:K20 or B2").arg(text));
}

}  // namespace

int commandCells(const QStringList& args) {
  if (args.isEmpty() || args.size() > 2) throw UsageError(Cli::tr("cells takes a workbook and an optional range"));
  // The range before the workbook: a mistyped range is a usage error whatever the workbook.
  const std::optional<CellRange> range = args.size() == 2 ? std::optional(parseRange(args[1])) : std::nullopt;
  const Workbook workbook(args[0]);
  const Sheet& sheet = workbook.sheet();
  const CellAddress first = range ? range->first : CellAddress{1, 0};
  const CellAddress last = range ? range->last : CellAddress{sheet.lastRow(), 16383};
  CellListing listing;
  const auto list = [&listing](int row, int column, QLatin1StringView prefix, const SheetText& text) {
    if (text.isLatin1()) {
      listing.line(row, column, prefix, text.latin1());
    } else {
      listing.line(row, column, prefix, text.utf16());
    }
  };
  for (int row = first.row; row <= std::min(last.row, sheet.lastRow()); ++row) {
    for (Sheet::RowCursor cell(sheet, row); cell.next();) {
      if (cell.column() < first.column) continue;
      if (cell.column() > last.column) break;
      switch (cell.kind()) {
        case Cell::Kind::Empty: break;
        case Cell::Kind::Error: list(row, cell.column(), QLatin1StringView("#ERROR "), cell.text()); break;
        case Cell::Kind::Text:
          if (!cell.text().isEmpty()) list(row, cell.column(), {}, cell.text());
          break;
        default: listing.valueLine(row, cell.column(), cell.value(), sheet.date1904);
      }
    }
  }
  return kExitOk;
}


}  // namespace conversor::cli
