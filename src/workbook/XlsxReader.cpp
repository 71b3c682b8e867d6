// The .xlsx reader (also .xlsm, .xltx, .xltm: the same package): the zip
// package through libgsf, its XML parts through the scanner of XmlPackage.h.

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <cctype>
#include <string>
#include <vector>

#include "workbook/NumberFormat.h"
#include "workbook/ReaderSupport.h"
#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"
#include "workbook/XmlPackage.h"

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  // The same context that XmlPackage.h passes to translate(), so messages from the package, the
  // scanner and this reader are looked up together.
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

using namespace xml;

// --- values -----------------------------------------------------------------

// Texts in the package stand for characters that XML cannot carry (a carriage
// return, control characters) as _xHHHH_; "_x005F_" is a literal underscore,
// so "_x005F_x0041_" reads as "_x0041_".
QString unescapedText(const std::string& utf8) {
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // Most texts carry no escape and leave here, before the copy unit by unit. The test is on the
  // UTF-8 bytes, where "_x" can only be those two characters.
  if (utf8.find("_x") == std::string::npos) return text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  auto hexValue = [](QChar c) -> int {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
  };
  qsizetype i = 0;
  while (i < n) {
    // An escape takes seven units, i to i + 6, so i + 6 must still lie inside the text. Only a
    // lower-case x opens one.
    if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
      int code = 0;
      bool ok = true;
      for (qsizetype k = i + 2; k < i + 6 && ok; ++k) {
        const int h = hexValue(text[k]);
        ok = h >= 0;
        code = code * 16 + h;
      }
      if (ok) {
        // One escape gives one UTF-16 unit. The jump of 7 goes past the closing underscore, so in
        // "_x005F_x0041_" the scan resumes at "x0041_", which no longer starts with an underscore
        // and is copied as it stands.
        out += QChar(static_cast<char16_t>(code));
        i += 7;
        continue;
      }
    }
    // A sequence that only resembles an escape, such as "_x00G1_", lands here: its underscore is
    // copied and the scan goes on from the next unit.
    out += text[i++];
  }
  return out;
}

// "B12" -> column 1, row 12.
bool parseReference(std::string_view r, int& row, int& column) {
  // Letters are read as a base-26 number with A = 1, so "AA" is 1 * 26 + 1 = 27 and comes out as
  // column 26. The row stays 1-based while the column becomes 0-based. Both outputs are written
  // only on success; readRow passes in its running values.
  std::size_t i = 0;
  int col = 0;
  while (i < r.size()) {
    char c = r[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + (c - 'A' + 1);
    // Checked at each letter, so a long run of letters cannot overflow the int. The last column,
    // "XFD", is exactly 24 * 676 + 6 * 26 + 4 = 16384.
    if (col > 16384) return false;
    ++i;
  }
  int rw = 0;
  const std::size_t digits = i;
  while (i < r.size() && r[i] >= '0' && r[i] <= '9') {
    rw = rw * 10 + (r[i] - '0');
    if (rw > 1048576) return false;
    ++i;
  }
  // Both a letter part and a digit part are required, with nothing after them: "B", "12", "B0",
  // "B12:C3" and "$B$12" are all refused.
  if (col == 0 || i != r.size() || i == digits || rw == 0) return false;
  row = rw;
  column = col - 1;
  return true;
}

// Days of an ISO date-time since the workbook's epoch, as the spreadsheet
// stores dates.
bool isoDateSerial(const QString& text, bool date1904, double& serial) {
  QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!when.isValid()) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid()) return false;
    when = QDateTime(day, QTime(0, 0));
  }
  // Counting from 1899-12-30 makes 1900-03-01 day 61, the number spreadsheets give it because they
  // count a 29 February 1900. With that epoch 2024-01-01T12:00 is 45292.5; with the 1904 one it is
  // 43830.5.
  const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  serial = static_cast<double>(epoch.daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
  return true;
}

// --- package structure ----------------------------------------------------

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // resolved part name, no leading slash
};

// The trailing slash is kept, so a file name can be appended directly: "xl/workbook.xml" gives
// "xl/", and a part at the root gives an empty string.
std::string folderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The relationships of a part lie in a "_rels" folder beside it: "xl/workbook.xml" has
// "xl/_rels/workbook.xml.rels".
std::string relationshipsPartOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return folderOf(part) + "_rels/" + file + ".rels";
}

// Decodes in a single pass, so "%2541" becomes "%41" and goes no further. A percent sign without
// two hexadecimal digits after it is kept as written, and std::stoi only sees digits already
// checked, so it cannot throw.
std::string percentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A relationship's target, relative to the folder of its source part unless
// it starts at the package root.
std::string resolveTarget(const std::string& sourceFolder, const std::string& target) {
  // From the folder "xl/", the target "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
  // while "/xl/styles.xml" ignores the folder.
  const std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : sourceFolder + target;
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string segment = joined.substr(start, slash - start);
    start = slash + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." with no folder left to leave is dropped, so the name stays within the package.
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  // Decoding comes last, so the steps above split on the slashes, and act on the dots, that were
  // written literally.
  return percentDecoded(out);
}

// Relationship types are URIs whose leading part differs between the transitional and strict forms
// of the format. Comparing only the last segment, slash included, accepts both.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// --- the reader ---------------------------------------------------------------

// A text past kMaxCellText; the caller says whose it is.
struct TextTooLong {};

QString tooLongReason(const QString& whose) {
  return Texts::tr("%1 holds a text longer than %2 characters, the most a cell holds").arg(whose).arg(kMaxCellText);
}

// Reads the first sheet of one workbook. read() finds the parts through their relationships, then
// fills xfStyles_ and strings_, which readCell looks up by index while the sheet streams past into
// cells_. Nothing resets these members, so an instance serves a single read(). Malformed XML
// leaves as XmlFailure, which scan() turns into PackageFailure; TextTooLong is caught where the
// cell or string at fault is known.
class XlsxReader {
 public:
  XlsxReader(const QString& path, long long maxCells) : package_(path), cells_(maxCells) {}

  Sheet read() {
    const std::string workbookPart = findWorkbookPart();
    std::string firstSheetId;
    bool date1904 = false;
    bool anySheet = false;
    parseWorkbook(*package_.require(workbookPart), firstSheetId, date1904, anySheet);
    // anySheet is kept apart from firstSheetId so that a sheet without a relationship id is not
    // reported as a workbook without sheets.
    if (!anySheet) throw PackageFailure{Texts::tr("the workbook has no sheet")};

    std::string sheetPart, stringsPart, stylesPart;
    // For strings and styles the first relationship of the type counts. For the sheet it is the
    // one with the matching id, the last of them if an id is repeated.
    for (const Relationship& r : readRelationships(workbookPart)) {
      if (r.id == firstSheetId) sheetPart = r.target;
      if (stringsPart.empty() && endsWith(r.type, "/sharedStrings")) stringsPart = r.target;
      if (stylesPart.empty() && endsWith(r.type, "/styles")) stylesPart = r.target;
    }
    if (sheetPart.empty())
      throw PackageFailure{Texts::tr("the first sheet (relationship '%1') has no part").arg(qstr(firstSheetId))};
    const std::string folder = folderOf(workbookPart);
    // Without a relationship to name them, the two parts are looked for beside the workbook part
    // under their usual names.
    if (stringsPart.empty()) stringsPart = folder + "sharedStrings.xml";
    if (stylesPart.empty()) stylesPart = folder + "styles.xml";

    // Styles and strings must be loaded before the sheet, since cells refer to them by index. Both
    // are optional: without styles cells keep the General style, and without strings the sheet can
    // still be read as long as no cell refers to one.
    if (auto styles = package_.open(stylesPart)) parseStyles(*styles);
    if (auto strings = package_.open(stringsPart)) parseSharedStrings(*strings);
    parseSheet(*package_.require(sheetPart), date1904);
    Sheet sheet = cells_.finish();
    sheet.date1904 = date1904;
    return sheet;
  }

 private:
  // Returns a copy, not buffer_ itself, so several results can be used in one expression and
  // outlive the next token. An absent attribute gives an empty string, the same as an empty one.
  template <std::size_t N>
  std::string attributeText(XmlScanner& x, const char (&name)[N]) {
    buffer_.clear();
    x.decode(x.attribute(name), buffer_, true);
    return buffer_;
  }

  std::string findWorkbookPart() {
    std::string found;
    if (auto rels = package_.open("_rels/.rels")) {
      scan(*rels, [&](XmlScanner& x) {
        while (x.next() != XmlScanner::EndOfDocument) {
          // The first match is kept, but the loop runs on to the end of the part, so damage after
          // the match is still reported.
          if (found.empty() && x.depth() == 2 && x.name() == "Relationship" &&
              endsWith(attributeText(x, "Type"), "/officeDocument") && attributeText(x, "TargetMode") != "External")
            found = resolveTarget("", attributeText(x, "Target"));
        }
      });
    }
    // A package with no root relationships, or none that leads to a workbook inside it, is tried
    // under the conventional name; require() in read() then reports it if that is missing too.
    return found.empty() ? "xl/workbook.xml" : found;
  }

  std::vector<Relationship> readRelationships(const std::string& source) {
    std::vector<Relationship> rels;
    auto part = package_.open(relationshipsPartOf(source));
    // A missing relationships part is not an error here: read() gets an empty list and reports
    // that the first sheet has no part.
    if (!part) return rels;
    const std::string folder = folderOf(source);
    scan(*part, [&](XmlScanner& x) {
      XmlScanner::Token t;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement || x.depth() != 2 || x.name() != "Relationship") continue;
        // An external target is an address outside the package and must not be resolved as a part
        // name.
        if (attributeText(x, "TargetMode") == "External") continue;
        Relationship r;
        r.id = attributeText(x, "Id");
        r.type = attributeText(x, "Type");
        r.target = resolveTarget(folder, attributeText(x, "Target"));
        rels.push_back(std::move(r));
      }
    });
    return rels;
  }

  void parseWorkbook(PartStream& part, std::string& firstSheetId, bool& date1904, bool& anySheet) {
    scan(part, [&](XmlScanner& x) {
      XmlScanner::Token t;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement) continue;
        // Extensions repeat these names deeper down (x15:workbookPr).
        if (x.depth() == 2 && x.name() == "workbookPr") {
          const std::string flag = attributeText(x, "date1904");
          date1904 = flag == "1" || flag == "true";
        } else if (x.depth() == 3 && x.name() == "sheet" && !anySheet) {
          anySheet = true;
          // The relationship id is the namespaced "r:id"; a sheet has no
          // other attribute of that local name.
          for (const Attribute& a : x.attributes()) {
            if (a.name == "id") {
              buffer_.clear();
              x.decode(a.raw, buffer_, true);
              firstSheetId = buffer_;
            }
          }
        }
      }
    });
  }

  // Works in two steps: the scan collects the custom format codes and the format id of each cell
  // format, and the styles are worked out only afterwards. The order of the two sections in the
  // part therefore does not matter.
  void parseStyles(PartStream& part) {
    QHash<long long, QString> codes;
    std::vector<long long> xfFormats;
    scan(part, [&](XmlScanner& x) {
      // Only the formats and cell formats directly under the style sheet:
      // the differential formats of conditional formatting have their own.
      enum class Section { Other, Formats, CellFormats } section = Section::Other;
      XmlScanner::Token t;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement) continue;
        if (x.depth() == 2) {
          // Each element at depth 2 sets the section anew, so the xf entries of cellStyleXfs are
          // not counted. They would shift the positions that cells refer to.
          section = x.name() == "numFmts" ? Section::Formats : x.name() == "cellXfs" ? Section::CellFormats : Section::Other;
        } else if (x.depth() == 3 && section == Section::Formats && x.name() == "numFmt") {
          long long id = 0;
          if (parseInt(x.attribute("numFmtId"), id)) {
            buffer_.clear();
            x.decode(x.attribute("formatCode"), buffer_, true);
            codes.insert(id, qstr(buffer_));
          }
        } else if (x.depth() == 3 && section == Section::CellFormats && x.name() == "xf") {
          long long id = 0;
          // An xf without a usable format id still gets an entry, with id 0: cells refer to these
          // by position, and a gap would give later ones the wrong style.
          xfFormats.push_back(parseInt(x.attribute("numFmtId"), id) ? id : 0);
        }
      }
    });
    xfStyles_.reserve(xfFormats.size());
    for (long long id : xfFormats) {
      // An id that does not fit the range is passed as -1. codes.value() gives a null string for
      // an id without a code of its own, leaving the built-in id to decide.
      const int builtin = id >= 0 && id <= 0xFFFF ? static_cast<int>(id) : -1;
      xfStyles_.push_back(numberStyleOf(builtin, codes.value(id)));
    }
  }

  // The text of a string item (<si> or <is>): its own <t>, or the <t> of each
  // rich-text run; phonetic guides are not part of the text.
  // Throws TextTooLong for a text past kMaxCellText, as soon as it is one.
  QString readStringItem(XmlScanner& x) {
    item_.clear();
    // An end tag has already lowered depth() when next() returns it. An <si> at depth 2 therefore
    // ends with the first EndElement seen at depth 1, and a self-closing <si/> ends the same way.
    const int itemDepth = x.depth();
    for (;;) {
      // Tested on each pass, so a text made of many short runs is stopped at most one run past
      // 98301 bytes (3 * 32767).
      if (item_.size() > kMaxCellTextBytes) throw TextTooLong{};
      std::string_view simple;
      if (x.takeSimpleElement("t", simple)) {
        // The raw length is tested before decoding, so an oversized text is refused without being
        // copied into item_.
        if (simple.size() > kMaxCellTextRaw) throw TextTooLong{};
        x.decode(simple, item_, false);
        continue;
      }
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) break;
      if (t == XmlScanner::EndElement && x.depth() < itemDepth) break;
      if (t != XmlScanner::StartElement) continue;
      if (is(x.name(), "rPh") || is(x.name(), "phoneticPr") || is(x.name(), "extLst")) {
        x.skipElement();
      } else if (is(x.name(), "t")) {
        const int tDepth = x.depth();
        for (;;) {
          const XmlScanner::Token u = x.next();
          if (u == XmlScanner::EndOfDocument) break;
          // Text at the depth of <t> itself is taken; text of an element nested in it is not. A
          // comment or CDATA section splits the text into several tokens, which is why each one is
          // appended.
          if (u == XmlScanner::Text && x.depth() == tDepth) {
            if (x.rawText().size() > kMaxCellTextRaw) throw TextTooLong{};
            x.appendText(item_);
            if (item_.size() > kMaxCellTextBytes) throw TextTooLong{};
          }
          if (u == XmlScanner::EndElement && x.depth() < tDepth) break;
        }
      }
    }
    QString text = unescapedText(item_);
    // The byte limit above is only a coarse bound: 40000 ASCII letters pass it and are caught
    // here. The count is taken after unescaping, where "_x000D_" is one unit instead of seven.
    if (text.size() > kMaxCellText) throw TextTooLong{};
    return text;
  }

  void parseSharedStrings(PartStream& part) {
    scan(part, [&](XmlScanner& x) {
      XmlScanner::Token t;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement) continue;
        if (x.depth() == 1) {
          long long count = 0;
          // A hint only: never trust it beyond what the part could hold, nor
          // beyond what the sheet's texts may take.
          if (parseInt(x.attribute("uniqueCount"), count) && count > 0) {
            // The smallest of the three bounds wins. A uniqueCount of 1000000 in a part of 80000
            // bytes reserves at most 80000 / 8 + 1 = 10001 entries.
            const auto likely = static_cast<std::size_t>(
                std::min<long long>({count, part.size() / 8 + 1, kMaxSheetTextBytes / 16}));
            strings_.reserve(likely);
            cells_.reserveTexts(likely);
          }
        } else if (x.depth() == 2 && is(x.name(), "si")) {
          try {
            // Each item adds one entry, an empty one included, because the position in strings_ is
            // the index that cells store.
            strings_.push_back(cells_.keepText(readStringItem(x)));
          } catch (const TextTooLong&) {
            // The throw comes before the push_back, so strings_.size() is the zero-based index of
            // the item at fault, the same number a cell would use for it.
            throw PackageFailure{tooLongReason(Texts::tr("the shared string %1").arg(strings_.size()))};
          }
        }
      }
    });
  }

  void parseSheet(PartStream& part, bool date1904) {
    scan(part, [&](XmlScanner& x) {
      XmlScanner::Token t;
      bool sawRoot = false;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement) continue;
        // Only the root element is tested, since a chart or dialog sheet can also be the target of
        // the workbook's first sheet. A worksheet without sheetData passes through and adds no
        // cells.
        if (!sawRoot) {
          sawRoot = true;
          if (x.name() == "chartsheet") throw PackageFailure{Texts::tr("the first sheet is a chart")};
          if (x.name() == "dialogsheet") throw PackageFailure{Texts::tr("the first sheet is a dialog sheet")};
        }
        if (x.depth() == 2 && x.name() == "sheetData") {
          readSheetData(x, date1904);
          return;  // nothing after the cells matters
        }
      }
    });
  }

  void readSheetData(XmlScanner& x, bool date1904) {
    const int dataDepth = x.depth();
    int row = 0;
    for (;;) {
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) return;
      if (t == XmlScanner::EndElement && x.depth() < dataDepth) return;
      if (t != XmlScanner::StartElement) continue;
      if (!is(x.name(), "row")) {
        x.skipElement();
        continue;
      }
      // Tests for presence rather than for an empty value, so r="" is refused as malformed instead
      // of being taken for a row without a number.
      if (x.hasAttribute("r")) {
        long long r = 0;
        if (!parseInt(x.attribute("r"), r) || r < 1 || r > 1048576)
          x.fail(Texts::tr("the row number '%1' is not valid").arg(qstr(x.attribute("r"))));
        row = static_cast<int>(r);
      } else {
        // Rows without a number follow the previous one, but not past the
        // sheet's last row.
        if (row >= 1048576) x.fail(Texts::tr("a row without a number comes after row 1048576, the last of a sheet"));
        // Continues from the last number given: a row without one after r="5" is row 6, and the
        // first of a sheet is row 1.
        ++row;
      }
      readRow(x, row, date1904);
    }
  }

  void readRow(XmlScanner& x, int row, bool date1904) {
    const int rowDepth = x.depth();
    // Starts at -1 so that a first cell without a reference lands in column 0.
    int column = -1;
    for (;;) {
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) return;
      if (t == XmlScanner::EndElement && x.depth() < rowDepth) return;
      if (t != XmlScanner::StartElement) continue;
      if (!is(x.name(), "c")) {
        x.skipElement();
        continue;
      }
      // A cell's own reference overrides the row it stands in, for that cell alone, while its
      // column carries on. In row 5, a cell marked D7 goes to row 7, and the unmarked cell after
      // it goes to E5.
      int cellRow = row;
      if (x.hasAttribute("r")) {
        const std::string_view ref = trimmed(x.attribute("r"));
        if (!parseReference(ref, cellRow, column))
          x.fail(Texts::tr("the cell reference '%1' is not valid").arg(qstr(ref)));
      } else {
        ++column;  // cells without a reference follow the previous one
        if (column >= 16384) x.fail(Texts::tr("row %1 has more than 16384 cells").arg(row));
      }
      Cell cell;
      // readCell only ever sets this flag, so it must be cleared for each cell; otherwise the next
      // number would be stored as the previous shared text.
      shared_ = false;
      try {
        // A cell without a value is not stored, but column has already moved, so it keeps its
        // place and the cells after it do not shift.
        if (!readCell(x, cell, date1904, cellRow, column)) continue;
      } catch (const TextTooLong&) {
        throw PackageFailure{tooLongReason(Texts::tr("cell %1").arg(cellName(cellRow, column)))};
      }
      if (shared_) {
        cells_.addText(cellRow, column, sharedText_);
      } else if (cell.kind != Cell::Kind::Empty) {
        cells_.add(cellRow, column, std::move(cell));
      }
    }
  }

  static QString cellName(int row, int column) { return CellAddress{row, column}.toString(); }

  // Reads one <c> element to its end; false when it holds no value.
  bool readCell(XmlScanner& x, Cell& cell, bool date1904, int row, int column) {
    enum class Type { Number, Shared, Inline, FormulaString, Boolean, Error, Date };
    Type type = Type::Number;
    // This view, and the one of "s" below, point into the scanner's buffer and die at the next
    // call of next(). Type and style are therefore settled before the children are read.
    const std::string_view t = x.attribute("t");
    if (t.empty() || is(t, "n")) type = Type::Number;
    else if (is(t, "s")) type = Type::Shared;
    else if (is(t, "str")) type = Type::FormulaString;
    else if (is(t, "inlineStr")) type = Type::Inline;
    else if (is(t, "b")) type = Type::Boolean;
    else if (is(t, "e")) type = Type::Error;
    else if (is(t, "d")) type = Type::Date;
    else
      x.fail(Texts::tr("cell %1 has the unknown type '%2'").arg(cellName(row, column), qstr(t)));

    NumberStyle style = NumberStyle::General;
    const std::string_view s = x.attribute("s");
    if (!s.empty()) {
      long long index = 0;
      // The attribute is a position in cellXfs, so "3" picks the fourth entry. A malformed or
      // out-of-range index leaves the style General instead of refusing the workbook.
      if (parseInt(s, index) && index >= 0 && static_cast<unsigned long long>(index) < xfStyles_.size())
        style = xfStyles_[static_cast<std::size_t>(index)];
    }

    // The cached value in <v>: the value itself, the result of a formula
    // (<f>, not evaluated here), or the index of a shared string.
    bool hasValue = false;
    bool hasInline = false;
    QString inlineText;
    const int cellDepth = x.depth();
    value_.clear();
    for (;;) {
      std::string_view simple;
      // Takes the plain <v>text</v> in one step. One with a prefix, an attribute, a comment or
      // CDATA falls through to the token loop below. If an element repeats <v>, the last one
      // counts, as value_ is cleared each time.
      if (x.takeSimpleElement("v", simple)) {
        if (simple.size() > kMaxCellTextRaw) throw TextTooLong{};
        hasValue = true;
        value_.clear();
        x.decode(simple, value_, false);
        continue;
      }
      XmlScanner::Token tok = x.next();
      if (tok == XmlScanner::EndOfDocument) return false;
      if (tok == XmlScanner::EndElement && x.depth() < cellDepth) break;
      if (tok != XmlScanner::StartElement) continue;
      if (is(x.name(), "v")) {
        hasValue = true;
        value_.clear();
        for (;;) {
          tok = x.next();
          if (tok == XmlScanner::EndOfDocument) return false;
          // Once </v> is read the depth is back at that of the cell. An empty <v/> arrives here at
          // once, with hasValue set and no text.
          if (tok == XmlScanner::EndElement && x.depth() == cellDepth) break;
          if (tok != XmlScanner::Text || x.depth() != cellDepth + 1) continue;
          const std::string_view raw = x.rawText();
          if (raw.size() > kMaxCellTextRaw) throw TextTooLong{};
          // The common case, <v>digits</v>, needs no decoding.
          if (!x.isCdata() && raw.find_first_of("&\r") == std::string_view::npos)
            value_.append(raw);
          else
            x.appendText(value_);
          if (value_.size() > kMaxCellTextBytes) throw TextTooLong{};
        }
      } else if (is(x.name(), "is")) {
        hasInline = true;
        inlineText = readStringItem(x);
      } else {
        x.skipElement();  // the formula, extensions
      }
    }

    // A view into value_, so value_ must not change from here on. Numbers, indexes, booleans,
    // errors and dates use the trimmed view; texts use value_ itself to keep their outer spaces.
    const std::string_view value = trimmed(value_);
    // An empty <v/> is no value, except that a formula may give the empty text.
    if (hasValue && type != Type::FormulaString && type != Type::Inline && value.empty()) hasValue = false;

    switch (type) {
      case Type::Number: {
        if (!hasValue) return false;
        double number = 0;
        // Overflow counts as malformed: "1e999" is refused, as are "inf" and "nan".
        if (!parseNumber(value, number))
          x.fail(Texts::tr("cell %1 holds the malformed number '%2'").arg(cellName(row, column), qstr(value)));
        cell.kind = Cell::Kind::Number;
        cell.number = number;
        cell.style = style;
        return true;
      }
      case Type::Shared: {
        if (!hasValue) return false;
        long long index = 0;
        if (!parseInt(value, index) || index < 0 || static_cast<unsigned long long>(index) >= strings_.size())
          x.fail(Texts::tr("cell %1 refers to the shared string '%2', which the workbook does not have")
                     .arg(cellName(row, column), qstr(value)));
        // The sheet keeps the text once, however many cells show it.
        cell.kind = Cell::Kind::Text;
        // The result is handed to readRow through shared_ and sharedText_ instead of through cell,
        // whose text stays empty.
        shared_ = true;
        sharedText_ = strings_[static_cast<std::size_t>(index)];
        return true;
      }
      case Type::Inline:
        if (!hasInline) {
          // Some writers put an inline string's text in <v>.
          if (!hasValue) return false;
          inlineText = unescapedText(value_);
          if (inlineText.size() > kMaxCellText) throw TextTooLong{};
        }
        cell.kind = Cell::Kind::Text;
        cell.text = std::move(inlineText);
        return true;
      case Type::FormulaString:
        if (!hasValue) return false;
        // The value may be empty here: a formula whose result is "" makes a text cell, not an
        // absent one.
        cell.kind = Cell::Kind::Text;
        cell.text = unescapedText(value_);
        if (cell.text.size() > kMaxCellText) throw TextTooLong{};
        return true;
      case Type::Boolean:
        if (!hasValue) return false;
        if (value == "1" || value == "true") cell.boolean = true;
        else if (value == "0" || value == "false") cell.boolean = false;
        else
          x.fail(Texts::tr("cell %1 holds the malformed boolean '%2'").arg(cellName(row, column), qstr(value)));
        cell.kind = Cell::Kind::Boolean;
        return true;
      case Type::Error:
        if (!hasValue) return false;
        cell.kind = Cell::Kind::Error;
        cell.text = qstr(value);
        return true;
      case Type::Date: {
        // Converted to the same serial number an ordinary date cell stores, so the rest of the
        // program meets one form of date.
        if (!hasValue) return false;
        double serial = 0;
        if (!isoDateSerial(qstr(value), date1904, serial))
          x.fail(Texts::tr("cell %1 holds the malformed date '%2'").arg(cellName(row, column), qstr(value)));
        cell.kind = Cell::Kind::Number;
        cell.number = serial;
        // A stored date is a date whatever its format says.
        cell.style = NumberStyle::DateTime;
        return true;
      }
    }
    // Each case above returns or throws; this only gives the function a return value after the
    // switch.
    return false;
  }

  Package package_;
  // Indexed by the "s" attribute of a cell, in the order of cellXfs.
  std::vector<NumberStyle> xfStyles_;
  std::vector<SheetBuilder::TextId> strings_;  // the shared strings, kept in the sheet
  SheetBuilder cells_;
  bool shared_ = false;  // the cell read last shows a shared string: this one
  // Meaningful only while shared_ is true.
  SheetBuilder::TextId sharedText_ = 0;
  // These three are scratch strings, kept as members so that their memory is reused from cell to
  // cell. They are separate because a cell may hold both <v> and <is>: readStringItem fills item_
  // while value_ is still needed.
  std::string buffer_;
  std::string item_;
  std::string value_;
};

}  // namespace

Sheet readXlsx(const QString& path, long long maxCells) {
  // Declared before the reader is made, so it outlives the reader and its package.
  const gsf::Capture capture;
  // The reader is constructed inside the callable, so a PackageFailure from opening the zip is
  // thrown within guardedRead just like one from parsing.
  return guardedRead<PackageFailure>(path, [&] { return XlsxReader(path, maxCells).read(); });
}

}  // namespace conversor
