// The reader of Excel 2.x, 3.0 and 4.0 worksheets: a bare BIFF2, BIFF3 or
// BIFF4 record stream, with no compound file around it. A BIFF4 workbook is
// the same stream with the workbook's globals first and each sheet after
// them as a worksheet of its own; the first worksheet is read.
//
// These files number their formats by the order of the FORMAT records (and
// store every format, the built-in ones too), so a format's style comes from
// its code alone. Texts are byte strings in the file's code page.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <optional>
#include <vector>

#include "workbook/BiffRecords.h"
#include "workbook/CodePage.h"
#include "workbook/ReaderSupport.h"
#include "workbook/NumberFormat.h"
#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

using namespace biff;

namespace rec {
using namespace biff::records;
constexpr std::uint16_t kBlank2 = 0x0001;
constexpr std::uint16_t kInteger2 = 0x0002;
constexpr std::uint16_t kNumber2 = 0x0003;
constexpr std::uint16_t kLabel2 = 0x0004;
constexpr std::uint16_t kBoolErr2 = 0x0005;
constexpr std::uint16_t kFormula2 = 0x0006;
constexpr std::uint16_t kString2 = 0x0007;
constexpr std::uint16_t kFormat2 = 0x001E;
constexpr std::uint16_t kXf2 = 0x0043;
constexpr std::uint16_t kFormula3 = 0x0206;
constexpr std::uint16_t kXf3 = 0x0243;
constexpr std::uint16_t kFormula4 = 0x0406;
constexpr std::uint16_t kFormat4 = 0x041E;
constexpr std::uint16_t kXf4 = 0x0443;
}  // namespace rec

// The substream types of a BOF record.
constexpr std::uint16_t kWorksheet = 0x0010;
constexpr std::uint16_t kWorkbookGlobals = 0x0100;

class Biff234Parser {
 public:
  Biff234Parser(const QByteArray& bytes, long long maxCells)
      : records_(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
                 QT_TRANSLATE_NOOP("Workbook", "the file ends before the end of the first worksheet"),
                 QT_TRANSLATE_NOOP("Workbook", "the file ends in the middle of a record")),
        cells_(maxCells) {}

  Sheet parse() {
    bool inWorksheet = false;
    bool done = false;
    int depth = 0;
    while (!done) {
      const Record r = records_.next();
      const std::uint16_t type = r.type;
      if (type == rec::kBof2 || type == rec::kBof3 || type == rec::kBof4) {
        ++depth;
        if (depth == 1) {
          const std::uint16_t substream = r.body.size >= 4 ? u16(r.body.data + 2) : kWorksheet;
          if (substream == kWorksheet) {
            inWorksheet = true;
          } else if (substream != kWorkbookGlobals) {
            // A chart or macro sheet ahead of the first worksheet.
            skipSubstream();
            depth = 0;
          }
        }
        continue;
      }
      if (type == rec::kEof) {
        if (--depth <= 0) {
          if (inWorksheet) done = true;
          depth = 0;
        }
        continue;
      }
      if (depth != 1) continue;  // between sheets, or in an embedded chart
      record(type, r.body.data, r.body.size, inWorksheet);
    }
    Sheet sheet = cells_.finish();
    sheet.date1904 = date1904_;
    return sheet;
  }

 private:
  void skipSubstream() {
    for (int depth = 1; depth > 0;) {
      const Record r = records_.next();
      if (r.type == rec::kBof2 || r.type == rec::kBof3 || r.type == rec::kBof4) ++depth;
      else if (r.type == rec::kEof) --depth;
    }
  }

  void record(std::uint16_t type, const std::uint8_t* d, std::size_t n, bool inWorksheet) {
    switch (type) {
      case rec::kFilePass:
        throw Unreadable{Texts::tr("the workbook is encrypted (protected by a password)")};
      case rec::kCodePage:
        if (n >= 2) codePageNumber_ = u16(d);
        return;
      case rec::kDateMode:
        if (n >= 2) date1904_ = u16(d) != 0;
        return;
      case rec::kFormat2:
      case rec::kFormat4:
        // A worksheet of a BIFF4 workbook that brings formats of its own
        // numbers them afresh.
        if (inWorksheet && !worksheetFormats_) {
          worksheetFormats_ = true;
          formats_.clear();
        }
        formats_.push_back(byteString(d, n, type == rec::kFormat4 ? 2 : 0, false));
        return;
      case rec::kXf2:
      case rec::kXf3:
      case rec::kXf4:
        if (n < 3) damaged(QT_TRANSLATE_NOOP("Workbook", "an XF record is too short"));
        if (inWorksheet && !worksheetXfs_) {
          worksheetXfs_ = true;
          xfFormats_.clear();
        }
        xfFormats_.push_back(type == rec::kXf2 ? d[2] & 0x3F : d[1]);
        return;
      default: break;
    }
    if (!inWorksheet) return;
    switch (type) {
      case rec::kBlank2: return;
      case rec::kInteger2:
        need(n, 9, QT_TRANSLATE_NOOP("Workbook", "an INTEGER record is too short"));
        setNumber(d, formatOfAttributes(d), u16(d + 7));
        return;
      case rec::kNumber2:
        need(n, 15, QT_TRANSLATE_NOOP("Workbook", "a NUMBER record is too short"));
        setNumber(d, formatOfAttributes(d), f64(d + 7));
        return;
      case rec::kLabel2:
        need(n, 8, QT_TRANSLATE_NOOP("Workbook", "a LABEL record is too short"));
        setText(d, byteString(d, n, 7, false));
        return;
      case rec::kBoolErr2:
        need(n, 9, QT_TRANSLATE_NOOP("Workbook", "a BOOLERR record is too short"));
        setBoolErr(d, d[7], d[8] != 0);
        return;
      case rec::kFormula2:
        need(n, 15, QT_TRANSLATE_NOOP("Workbook", "a FORMULA record is too short"));
        setFormula(d, formatOfAttributes(d), d + 7);
        return;
      case rec::kNumber:
        need(n, 14, QT_TRANSLATE_NOOP("Workbook", "a NUMBER record is too short"));
        setNumber(d, formatOfXf(u16(d + 4)), f64(d + 6));
        return;
      case rec::kRk:
        need(n, 10, QT_TRANSLATE_NOOP("Workbook", "an RK record is too short"));
        setNumber(d, formatOfXf(u16(d + 4)), rkValue(u32(d + 6)));
        return;
      case rec::kLabel:
        need(n, 8, QT_TRANSLATE_NOOP("Workbook", "a LABEL record is too short"));
        setText(d, byteString(d, n, 6, true));
        return;
      case rec::kBoolErr:
        need(n, 8, QT_TRANSLATE_NOOP("Workbook", "a BOOLERR record is too short"));
        setBoolErr(d, d[6], d[7] != 0);
        return;
      case rec::kFormula3:
      case rec::kFormula4:
        need(n, 14, QT_TRANSLATE_NOOP("Workbook", "a FORMULA record is too short"));
        setFormula(d, formatOfXf(u16(d + 4)), d + 6);
        return;
      case rec::kString2:
      case rec::kString:
        if (pendingRow_ >= 0) {
          Cell cell;
          cell.kind = Cell::Kind::Text;
          cell.text = byteString(d, n, 0, type == rec::kString);
          cells_.add(pendingRow_ + 1, pendingColumn_, std::move(cell));
          pendingRow_ = -1;
        }
        return;
      default: return;
    }
  }

  static void need(std::size_t n, std::size_t size, const char* reason) {
    if (n < size) damaged(reason);
  }

  // BIFF2 cells carry their attributes: the second byte holds the format.
  int formatOfAttributes(const std::uint8_t* d) const { return d[5] & 0x3F; }
  int formatOfXf(int xf) const {
    return static_cast<std::size_t>(xf) < xfFormats_.size() ? xfFormats_[static_cast<std::size_t>(xf)] : 0;
  }
  NumberStyle styleOf(int format) const {
    // No built-in id: these files store the code of every format they use.
    if (static_cast<std::size_t>(format) >= formats_.size()) return NumberStyle::General;
    return numberStyleOf(-1, formats_[static_cast<std::size_t>(format)]);
  }

  void setNumber(const std::uint8_t* d, int format, double value) {
    Cell cell;
    cell.kind = Cell::Kind::Number;
    cell.style = styleOf(format);
    cell.number = value;
    cells_.add(u16(d) + 1, u16(d + 2), std::move(cell));
  }
  void setText(const std::uint8_t* d, QString text) {
    Cell cell;
    cell.kind = Cell::Kind::Text;
    cell.text = std::move(text);
    cells_.add(u16(d) + 1, u16(d + 2), std::move(cell));
  }
  void setBoolErr(const std::uint8_t* d, std::uint8_t value, bool isError) {
    Cell cell;
    if (isError) {
      cell.kind = Cell::Kind::Error;
      cell.text = errorValueText(value);
    } else {
      cell.kind = Cell::Kind::Boolean;
      cell.boolean = value != 0;
    }
    cells_.add(u16(d) + 1, u16(d + 2), std::move(cell));
  }
  // A formula's cached result: a number, or (marked by 0xFFFF in its last
  // two bytes) a text that the next STRING record holds, a boolean, an error
  // or nothing.
  void setFormula(const std::uint8_t* d, int format, const std::uint8_t* result) {
    pendingRow_ = -1;
    if (u16(result + 6) != 0xFFFF) {
      setNumber(d, format, f64(result));
      return;
    }
    switch (result[0]) {
      case 0:
        pendingRow_ = u16(d);
        pendingColumn_ = u16(d + 2);
        break;
      case 1: setBoolErr(d, result[2], false); break;
      case 2: setBoolErr(d, result[2], true); break;
      default: break;
    }
  }

  QString byteString(const std::uint8_t* d, std::size_t n, std::size_t offset, bool wideLength) {
    const ByteString string = byteStringAt(d, n, offset, wideLength);
    if (!codePage_ || codePageUsed_ != codePageNumber_) {
      codePage_.emplace(codePageNumber_);
      codePageUsed_ = codePageNumber_;
    }
    return codePage_->decode(string.bytes, string.length);
  }

  RecordStream records_;
  bool worksheetFormats_ = false;
  bool worksheetXfs_ = false;
  bool date1904_ = false;
  int codePageNumber_ = 1252;
  int codePageUsed_ = 0;
  std::optional<CodePage> codePage_;
  std::vector<QString> formats_;
  std::vector<int> xfFormats_;
  int pendingRow_ = -1;
  int pendingColumn_ = 0;
  SheetBuilder cells_;
};

}  // namespace

Sheet readBiff234(const QString& path, long long maxCells) {
  QFile file;
  if (const QString reason = openForReading(file, path); !reason.isEmpty()) throw cannotOpen(path, reason);
  return guardedRead<Unreadable>(path, [&] {
    const QByteArray bytes = file.readAll();
    return Biff234Parser(bytes, maxCells).parse();
  });
}

}  // namespace conversor
