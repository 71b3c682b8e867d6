// The OpenDocument spreadsheet reader: content.xml of the zip package (.ods)
// or the flat XML file (.fods), through the scanner of XmlPackage.h.
//
// A cell's value type gives its text by the rules of the other readers: a
// date or time reads as a date, a currency value with four decimals, a
// percentage as its number, a formula as its cached value. Rows and columns
// that the file repeats are expanded only where they hold a value, so the
// empty rows that fill a sheet to its last row cost nothing; a value past
// the sheet's last row or column is refused, as .xlsx refuses it. Covered cells
// (the rest of a merged range) read as empty, as in the other formats.

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/ReaderSupport.h"
#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"
#include "workbook/XmlPackage.h"

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

using namespace xml;

constexpr long long kMaxRows = 1048576;
constexpr long long kMaxColumns = 16384;

const std::string_view kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";
const std::string_view kOpenDocumentType = "application/vnd.oasis.opendocument.";

// Days from 0000-03-01 of the proleptic Gregorian calendar, shifted so that
// 1899-12-30 (day 0 of the spreadsheet's dates) is 0 (H. Hinnant's
// days_from_civil).
long long serialDay(long long year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yoe = year - era * 400;
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  constexpr long long kUnixToSerial = 25569;
  return era * 146097 + doe - 719468 + kUnixToSerial;
}

bool digits(std::string_view& s, std::size_t count, int& value) {
  if (s.size() < count) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  s.remove_prefix(count);
  return true;
}

// Seconds and their fraction, "SS" or "SS.fff".
bool seconds(std::string_view& s, double& value) {
  std::size_t n = 0;
  while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
  if (n == 0) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + n, value);
  if (ec != std::errc() || end != s.data() + n) return false;
  s.remove_prefix(n);
  return true;
}

// office:date-value: "YYYY-MM-DD" with an optional "THH:MM:SS[.fff]"; a time
// zone, which a spreadsheet date does not have, is ignored.
bool dateSerial(std::string_view s, double& serial) {
  s = trimmed(s);
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  std::size_t yearDigits = 0;
  while (yearDigits < s.size() && s[yearDigits] >= '0' && s[yearDigits] <= '9') ++yearDigits;
  if (yearDigits < 4 || yearDigits > 6) return false;
  int year = 0, month = 0, day = 0;
  if (!digits(s, yearDigits, year) || s.empty() || s.front() != '-') return false;
  s.remove_prefix(1);
  if (!digits(s, 2, month) || s.empty() || s.front() != '-') return false;
  s.remove_prefix(1);
  if (!digits(s, 2, day) || month < 1 || month > 12 || day < 1 || day > 31) return false;
  serial = static_cast<double>(serialDay(negative ? -year : year, month, day));
  if (s.empty()) return true;
  if (s.front() != 'T') return false;
  s.remove_prefix(1);
  int hour = 0, minute = 0;
  double second = 0;
  if (!digits(s, 2, hour) || s.empty() || s.front() != ':') return false;
  s.remove_prefix(1);
  if (!digits(s, 2, minute) || s.empty() || s.front() != ':') return false;
  s.remove_prefix(1);
  if (!seconds(s, second)) return false;
  if (!s.empty() && s.front() != 'Z' && s.front() != '+' && s.front() != '-') return false;
  serial += (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

// office:time-value, an ISO 8601 duration such as "PT13H45M30S" or
// "-P1DT2H", in days.
bool durationDays(std::string_view s, double& days) {
  s = trimmed(s);
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() != 'P') return false;
  s.remove_prefix(1);
  double total = 0;
  bool inTime = false;
  bool any = false;
  while (!s.empty()) {
    if (s.front() == 'T') {
      inTime = true;
      s.remove_prefix(1);
      continue;
    }
    double value = 0;
    if (!seconds(s, value) || s.empty()) return false;
    const char unit = s.front();
    s.remove_prefix(1);
    any = true;
    if (!inTime && unit == 'D') total += value * 86400;
    else if (!inTime && unit == 'W') total += value * 7 * 86400;
    else if (inTime && unit == 'H') total += value * 3600;
    else if (inTime && unit == 'M') total += value * 60;
    else if (inTime && unit == 'S') total += value;
    else return false;  // years and months have no fixed length
  }
  if (!any) return false;
  days = (negative ? -total : total) / 86400.0;
  return true;
}

// A repeat count, capped far past the sheet's edge so that the sums of
// counts cannot overflow.
long long repeatCount(XmlScanner& x, std::string_view raw) {
  if (raw.empty()) return 1;
  long long count = 0;
  if (!parseInt(raw, count) || count < 1) x.fail(Texts::tr("the repeat count '%1' is not valid").arg(qstr(raw)));
  return std::min(count, 1LL << 32);
}

// The texts a spreadsheet shows in a formula cell whose result is an error,
// in the writers' own words and in those of the Brazilian spreadsheet
// programs; LibreOffice's own are "Err:" and a number.
bool isErrorText(std::string_view s) {
  s = trimmed(s);
  static constexpr std::string_view kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",   "#NAME?", "#NUM!",
                                                 "#N/A",   "#NULO!",  "#VALOR!", "#NOME?",  "#NÚM!",  "#N/D"};
  for (const std::string_view e : kErrors)
    if (s == e) return true;
  if (s.size() == 7 && s.substr(0, 4) == "Err:")
    return std::all_of(s.begin() + 4, s.end(), [](char c) { return c >= '0' && c <= '9'; });
  return false;
}

class OdsReader {
 public:
  OdsReader(long long maxCells) : cells_(maxCells) {}

  // Reads the first table of the document (content.xml or the flat file).
  Sheet read(XmlScanner& x) {
    bool inSpreadsheet = false;
    XmlScanner::Token t;
    while ((t = x.next()) != XmlScanner::EndOfDocument) {
      if (t == XmlScanner::EndElement && inSpreadsheet && is(x.name(), "spreadsheet")) break;
      if (t != XmlScanner::StartElement) continue;
      if (x.depth() == 1) {
        // The flat file names its kind on its root.
        const std::string_view type = x.attribute("mimetype");
        if (!type.empty() && type.substr(0, kSpreadsheetType.size()) != kSpreadsheetType)
          throw PackageFailure{
              Texts::tr("an OpenDocument file of another kind (%1), not a spreadsheet").arg(qstr(type))};
      } else if (x.depth() == 3 && is(x.name(), "spreadsheet")) {
        inSpreadsheet = true;
      } else if (x.depth() == 2 && (is(x.name(), "styles") || is(x.name(), "automatic-styles") ||
                                    is(x.name(), "master-styles") || is(x.name(), "settings") ||
                                    is(x.name(), "meta") || is(x.name(), "font-face-decls") ||
                                    is(x.name(), "scripts"))) {
        x.skipElement();  // the flat file's other parts
      } else if (inSpreadsheet && x.depth() == 4 && is(x.name(), "table")) {
        readTable(x);
        return cells_.finish();
      }
    }
    throw PackageFailure{Texts::tr("the workbook has no sheet")};
  }

 private:
  void readTable(XmlScanner& x) {
    const int tableDepth = x.depth();
    long long row = 0;  // rows read so far
    for (;;) {
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) return;
      if (t == XmlScanner::EndElement && x.depth() < tableDepth) return;
      if (t != XmlScanner::StartElement) continue;
      if (is(x.name(), "table-row")) {
        const long long repeat = repeatCount(x, x.attribute("number-rows-repeated"));
        readRow(x, row + 1, repeat);
        row += repeat;
      } else if (is(x.name(), "table-header-rows") || is(x.name(), "table-rows") || is(x.name(), "table-row-group")) {
        // Groups of rows: their rows are read as they come.
      } else {
        x.skipElement();  // columns, shapes, named ranges, scenarios
      }
    }
  }

  void readRow(XmlScanner& x, long long firstRow, long long repeat) {
    rowCells_.clear();
    const int rowDepth = x.depth();
    long long column = 0;
    row_ = firstRow;
    for (;;) {
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) break;
      if (t == XmlScanner::EndElement && x.depth() < rowDepth) break;
      if (t != XmlScanner::StartElement) continue;
      const bool covered = is(x.name(), "covered-table-cell");
      if (!covered && !is(x.name(), "table-cell")) {
        x.skipElement();
        continue;
      }
      const long long columns = repeatCount(x, x.attribute("number-columns-repeated"));
      if (covered) {
        x.skipElement();
      } else {
        column_ = column;
        Cell cell;
        if (readCell(x, cell)) {
          // A text is kept once however many cells repeat it.
          SheetBuilder::TextId text = 0;
          if (cell.kind == Cell::Kind::Text || cell.kind == Cell::Kind::Error) {
            text = cells_.keepRecurringText(cell.text);
            cell.text.clear();
          }
          // Empty cells may repeat past the last column; a value may not.
          if (column + columns > kMaxColumns)
            x.fail(Texts::tr("row %1 holds values past column XFD, the last of a sheet").arg(firstRow));
          for (long long c = column; c < column + columns; ++c)
            rowCells_.push_back({static_cast<int>(c), cell, text});
        }
      }
      column += columns;
    }
    if (rowCells_.empty()) return;
    // Empty rows may repeat past the sheet's last row, as writers fill a
    // sheet to its edge; a value there is refused, as the .xlsx reader
    // refuses a row number past it, rather than dropped without a word.
    if (firstRow + repeat - 1 > kMaxRows)
      x.fail(Texts::tr("row %1 holds values, past row 1048576, the last of a sheet")
                 .arg(std::max(firstRow, kMaxRows + 1)));
    const long long rows = repeat;
    cells_.expect(rows * static_cast<long long>(rowCells_.size()));
    for (long long r = firstRow; r < firstRow + rows; ++r)
      for (const HeldCell& held : rowCells_) {
        if (held.cell.kind == Cell::Kind::Text || held.cell.kind == Cell::Kind::Error) {
          cells_.addText(static_cast<int>(r), held.column, held.text, held.cell.kind);
        } else {
          Cell copy = held.cell;
          cells_.add(static_cast<int>(r), held.column, std::move(copy));
        }
      }
  }

  [[noreturn]] void textTooLong() const {
    const int row = static_cast<int>(std::min(row_, kMaxRows));
    const int column = static_cast<int>(std::min(column_, kMaxColumns - 1));
    throw PackageFailure{Texts::tr("cell %1 holds a text longer than %2 characters, the most a cell holds")
                             .arg(CellAddress{row, column}.toString())
                             .arg(kMaxCellText)};
  }

  // The text read into text_ as the cell's text, of `kind`; false when
  // there is none.
  bool textCell(Cell& cell, Cell::Kind kind) {
    if (text_.empty()) return false;
    cell = Cell{};
    cell.kind = kind;
    cell.text = qstr(text_);
    if (cell.text.size() > kMaxCellText) textTooLong();
    return true;
  }

  // Reads one <table:table-cell> to its end; false when it holds no value.
  bool readCell(XmlScanner& x, Cell& cell) {
    std::string_view type;
    std::string_view calcType;
    std::string_view value, dateValue, timeValue, booleanValue;
    bool hasStringValue = false;
    bool formula = false;
    stringValue_.clear();
    for (const Attribute& a : x.attributes()) {
      if (is(a.name, "value-type")) {
        // LibreOffice marks an error result as such in its own namespace,
        // beside an office:value-type of float or string.
        if (a.qualified.substr(0, 8) == "calcext:") calcType = a.raw;
        else type = a.raw;
      } else if (is(a.name, "value")) {
        value = a.raw;
      } else if (is(a.name, "date-value")) {
        dateValue = a.raw;
      } else if (is(a.name, "time-value")) {
        timeValue = a.raw;
      } else if (is(a.name, "boolean-value")) {
        booleanValue = a.raw;
      } else if (is(a.name, "string-value")) {
        hasStringValue = true;
        if (a.raw.size() > kMaxCellTextRaw) textTooLong();
        x.decode(a.raw, stringValue_, true);
      } else if (is(a.name, "formula")) {
        formula = true;
      }
    }
    // The attributes are views into the scanner's buffer: they are used up
    // before the scanner reads on.
    const bool isError = is(calcType, "error");
    if (!isError && !type.empty() && !is(type, "string")) {
      const Value kept =
          is(type, "void") ? Value::None : numberCell(x, type, value, dateValue, timeValue, booleanValue, cell);
      if (kept == Value::ByText) {
        readParagraphs(x);
        return textCell(cell, Cell::Kind::Text);
      }
      if (kept == Value::Kept && formula && cell.kind == Cell::Kind::Number && cell.number == 0) {
        // Writers that do not mark an error result store it as the value 0
        // beside the error that the cell shows.
        readParagraphs(x);
        if (isErrorText(text_)) return textCell(cell, Cell::Kind::Error);
        return true;
      }
      skipCell(x);
      return kept == Value::Kept;
    }
    // A string, an error result, or a cell without a value type whose
    // paragraphs are its text.
    if (hasStringValue && !isError) {
      skipCell(x);
      text_.swap(stringValue_);
      if (text_.size() > kMaxCellTextBytes) textTooLong();
      return textCell(cell, Cell::Kind::Text);
    }
    readParagraphs(x);
    return textCell(cell, isError ? Cell::Kind::Error : Cell::Kind::Text);
  }

  // The rest of a cell whose value its attributes gave: the displayed text
  // of its paragraph, which most cells have, is passed over in one step.
  static void skipCell(XmlScanner& x) {
    std::string_view paragraph;
    while (x.takeSimpleElement("text:p", paragraph)) {
    }
    x.skipElement();
  }

  // Whether a cell's attributes gave its value; a malformed truth value is
  // read by the text that the cell shows instead.
  enum class Value { None, Kept, ByText };

  Value numberCell(XmlScanner& x, std::string_view type, std::string_view value, std::string_view dateValue,
                   std::string_view timeValue, std::string_view booleanValue, Cell& cell) {
    const auto malformed = [&](std::string_view raw) {
      x.fail(Texts::tr("a cell of type %1 holds the malformed value '%2'").arg(qstr(type), qstr(raw)));
    };
    if (is(type, "float") || is(type, "percentage") || is(type, "currency")) {
      double number = 0;
      if (value.empty()) return Value::None;
      if (!parseNumber(value, number)) malformed(value);
      cell.kind = Cell::Kind::Number;
      cell.number = number;
      cell.style = is(type, "currency") ? NumberStyle::Currency : NumberStyle::General;
      return Value::Kept;
    }
    if (is(type, "date")) {
      double serial = 0;
      if (dateValue.empty()) return Value::None;
      if (!dateSerial(dateValue, serial)) malformed(dateValue);
      cell.kind = Cell::Kind::Number;
      cell.number = serial;
      cell.style = NumberStyle::DateTime;
      return Value::Kept;
    }
    if (is(type, "time")) {
      double days = 0;
      if (timeValue.empty()) return Value::None;
      if (!durationDays(timeValue, days)) malformed(timeValue);
      cell.kind = Cell::Kind::Number;
      cell.number = days;
      cell.style = NumberStyle::DateTime;
      return Value::Kept;
    }
    if (is(type, "boolean")) {
      const std::string_view b = trimmed(booleanValue);
      if (b.empty()) return Value::None;
      if (is(b, "true") || is(b, "1")) cell.boolean = true;
      else if (is(b, "false") || is(b, "0")) cell.boolean = false;
      else return Value::ByText;
      cell.kind = Cell::Kind::Boolean;
      return Value::Kept;
    }
    x.fail(Texts::tr("a cell has the unknown value type '%1'").arg(qstr(type)));
  }

  // The text of the cell's paragraphs, one line each, into text_; reads the
  // cell to its end. White space in the XML collapses to one blank, as the
  // format says; text:s, text:tab and text:line-break stand for the blanks,
  // tabs and line breaks of the text. Notes and annotations are not text.
  void readParagraphs(XmlScanner& x) {
    text_.clear();
    const int cellDepth = x.depth();
    bool firstParagraph = true;
    for (;;) {
      std::string_view simple;
      if (x.takeSimpleElement("text:p", simple)) {
        if (!firstParagraph) text_ += '\n';
        firstParagraph = false;
        appendCollapsed(x, simple, false);
        continue;
      }
      if (text_.size() > kMaxCellTextBytes) textTooLong();
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) return;
      if (t == XmlScanner::EndElement && x.depth() < cellDepth) return;
      if (t != XmlScanner::StartElement) continue;
      if (is(x.name(), "p") || is(x.name(), "h")) {
        if (!firstParagraph) text_ += '\n';
        firstParagraph = false;
        readParagraph(x);
      } else {
        x.skipElement();  // annotations, nested tables, shapes
      }
    }
  }

  void readParagraph(XmlScanner& x) {
    const int paragraphDepth = x.depth();
    bool lastWasSpace = false;
    for (;;) {
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) return;
      if (t == XmlScanner::EndElement && x.depth() < paragraphDepth) return;
      if (t == XmlScanner::Text) {
        if (x.isCdata()) {
          if (x.rawText().size() > kMaxCellTextBytes) textTooLong();
          x.appendText(text_);
          lastWasSpace = false;
        } else {
          lastWasSpace = appendCollapsed(x, x.rawText(), lastWasSpace);
        }
        if (text_.size() > kMaxCellTextBytes) textTooLong();
        continue;
      }
      if (t != XmlScanner::StartElement) continue;
      const std::string_view name = x.name();
      if (is(name, "s")) {
        long long count = 1;
        const std::string_view c = x.attribute("c");
        if (!c.empty() && (!parseInt(c, count) || count < 1 || count > 65536)) count = 1;
        // Blanks count toward the cell's text before they take any room.
        if (text_.size() + static_cast<std::size_t>(count) > kMaxCellTextBytes) textTooLong();
        text_.append(static_cast<std::size_t>(count), ' ');
        lastWasSpace = false;
      } else if (is(name, "tab")) {
        if (text_.size() > kMaxCellTextBytes) textTooLong();
        text_ += '\t';
        lastWasSpace = false;
      } else if (is(name, "line-break")) {
        if (text_.size() > kMaxCellTextBytes) textTooLong();
        text_ += '\n';
        lastWasSpace = false;
      } else if (is(name, "note") || is(name, "annotation") || is(name, "ruby-text") || is(name, "bookmark-ref")) {
        x.skipElement();
      }
      // Other elements (spans, links, fields) hold text of the paragraph.
    }
  }

  // Appends raw text with its white space collapsed; a character reference
  // (&#10;) is a character, not white space to collapse. Returns whether the
  // text ended in a collapsed blank.
  bool appendCollapsed(XmlScanner& x, std::string_view raw, bool lastWasSpace) {
    raw_.clear();
    for (const char c : raw) {
      if (isSpace(c)) {
        if (!lastWasSpace) raw_ += ' ';
        lastWasSpace = true;
      } else {
        raw_ += c;
        lastWasSpace = false;
      }
    }
    if (raw_.size() > kMaxCellTextRaw) textTooLong();
    x.decode(raw_, text_, false);
    if (text_.size() > kMaxCellTextBytes) textTooLong();
    return lastWasSpace;
  }

  // A cell of the row being read, its text (if it has one) kept already.
  struct HeldCell {
    int column;
    Cell cell;
    SheetBuilder::TextId text;
  };

  SheetBuilder cells_;
  std::vector<HeldCell> rowCells_;
  long long row_ = 0;     // the cell being read, for a message
  long long column_ = 0;
  std::string stringValue_;
  std::string text_;
  std::string raw_;
};

// The mimetype part of a package, or empty.
std::string mimetypeOf(const Package& package) {
  std::string type;
  if (auto part = package.open("mimetype")) {
    char buffer[256];
    std::size_t n = 0;
    while (type.size() < 256 && (n = part->read(buffer, sizeof buffer - type.size())) > 0) type.append(buffer, n);
  }
  return type;
}

// A package whose manifest gives encryption data for a part holds that part
// encrypted: what would be read is noise.
bool isEncrypted(const Package& package) {
  auto manifest = package.open("META-INF/manifest.xml");
  if (!manifest) return false;
  bool encrypted = false;
  scan(*manifest, [&](XmlScanner& x) {
    XmlScanner::Token t;
    while (!encrypted && (t = x.next()) != XmlScanner::EndOfDocument)
      encrypted = t == XmlScanner::StartElement && is(x.name(), "encryption-data");
  });
  return encrypted;
}

Sheet readPackage(const QString& path, long long maxCells) {
  const Package package(path);
  const std::string type = mimetypeOf(package);
  if (!type.empty() && std::string_view(type).substr(0, kSpreadsheetType.size()) != kSpreadsheetType)
    throw PackageFailure{Texts::tr("an OpenDocument file of another kind (%1), not a spreadsheet").arg(qstr(type))};
  if (isEncrypted(package)) throw PackageFailure{Texts::tr("the workbook is encrypted (protected by a password)")};
  auto content = package.open("content.xml");
  if (!content)
    throw PackageFailure{Texts::tr("the OpenDocument package has no content.xml, the part that holds the sheets")};
  Sheet sheet;
  scan(*content, [&](XmlScanner& x) { sheet = OdsReader(maxCells).read(x); });
  return sheet;
}

Sheet readFlat(const QString& path, long long maxCells) {
  gsf::initialise();
  gsf::ErrorHolder error;
  const QByteArray local = localFileName(path);
  gsf::Ptr<GsfInput> input(gsf_input_stdio_new(local.constData(), error.out()));
  if (!input) throw PackageFailure{error.message("the file cannot be read")};
  PartStream document(std::move(input), "the file");
  Sheet sheet;
  try {
    XmlScanner scanner(document);
    sheet = OdsReader(maxCells).read(scanner);
  } catch (const XmlFailure& failure) {
    throw PackageFailure{Texts::tr("the file is damaged at line %1: %2").arg(failure.line).arg(failure.reason)};
  }
  return sheet;
}

bool isZip(const QString& path) {
  QFile file;
  return openForReading(file, path).isEmpty() && file.read(4) == QByteArrayLiteral("PK\x03\x04");
}

}  // namespace

bool isOpenDocumentPackage(const QString& path) {
  // The format puts the mimetype part first and unpacked, so its name stands
  // at a fixed place of the file.
  QFile file;
  if (const QString reason = openForReading(file, path); !reason.isEmpty()) throw cannotOpen(path, reason);
  const QByteArray head = file.read(30 + 8 + kOpenDocumentType.size());
  file.close();
  if (head.size() >= 38 && head.mid(26, 2) == QByteArrayLiteral("\x08\x00") && head.mid(30, 8) == "mimetype")
    return true;
  // Some writers do not put it first: a package without the content types of
  // Office Open XML that holds content.xml is an OpenDocument one.
  const gsf::Capture capture;
  try {
    const Package package(path);
    return !package.contains("[Content_Types].xml") && package.contains("content.xml");
  } catch (const PackageFailure&) {
    return false;  // the .xlsx reader names what is wrong with it
  }
}

Sheet readOds(const QString& path, long long maxCells) {
  const gsf::Capture capture;
  return guardedRead<PackageFailure>(
      path, [&] { return isZip(path) ? readPackage(path, maxCells) : readFlat(path, maxCells); });
}

}  // namespace conversor
