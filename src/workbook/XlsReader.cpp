// The .xls reader: the OLE2 compound file through libgsf, the BIFF5/BIFF8
// records of its workbook stream read here. Only what the conversion routines
// see of the first worksheet is kept: each cell's value and, for numbers, the
// style of its format.
//
// The stream is read whole into memory and every record is bounds-checked
// against it, so a damaged file ends in a WorkbookError, never a crash.

#include <gsf/gsf.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "workbook/BiffRecords.h"
#include "workbook/CodePage.h"
#include "workbook/Gsf.h"
#include "workbook/NumberFormat.h"
#include "workbook/ReaderSupport.h"
#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

using namespace biff;

[[noreturn]] void fail(const QString& path, const QString& reason) { throw cannotOpen(path, reason); }

[[noreturn]] void refuse(const QString& reason) { throw Unreadable{reason}; }

QString encrypted() { return Texts::tr("the workbook is encrypted (protected by a password)"); }

// The workbook stream, read in one piece. The bytes belong to the libgsf
// objects held here: with the file mapped and the stream's sectors in one run
// (as most writers leave them) they are the mapped file itself, with no copy.
struct WorkbookStream {
  gsf::Ptr<GsfInput> file;
  gsf::Ptr<GsfInfile> ole;
  gsf::Ptr<GsfInput> stream;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  bool namedBook = false;  // the Excel 5/95 stream name
};

WorkbookStream readWorkbookStream(const QString& path) {
  gsf::initialise();

  WorkbookStream result;
  const QByteArray nativePath = localFileName(path);
  {
    gsf::ErrorHolder mapError;
    result.file.reset(gsf_input_mmap_new(nativePath.constData(), mapError.out()));
  }
  if (!result.file) {
    gsf::ErrorHolder error;
    result.file.reset(gsf_input_stdio_new(nativePath.constData(), error.out()));
    if (!result.file) fail(path, error.message());
  }
  const gsf_off_t fileSize = gsf_input_size(result.file.get());

  gsf::ErrorHolder oleError;
  result.ole.reset(gsf_infile_msole_new(result.file.get(), oleError.out()));
  GsfInfile* ole = result.ole.get();
  if (!ole) fail(path, Texts::tr("the file is damaged (%1)").arg(oleError.message()));

  int workbookIndex = -1;
  int bookIndex = -1;
  bool encryptedPackage = false;
  const int children = gsf_infile_num_children(ole);
  for (int i = 0; i < children; ++i) {
    const char* name = gsf_infile_name_by_index(ole, i);
    if (!name) continue;
    const QByteArray n(name);
    if (n.compare("Workbook", Qt::CaseInsensitive) == 0) workbookIndex = i;
    else if (n.compare("Book", Qt::CaseInsensitive) == 0) bookIndex = i;
    else if (n == "EncryptedPackage" || n == "EncryptionInfo") encryptedPackage = true;
  }
  if (encryptedPackage) fail(path, encrypted());
  const int index = workbookIndex >= 0 ? workbookIndex : bookIndex;
  if (index < 0) fail(path, Texts::tr("not an Excel workbook (the compound file holds no workbook stream)"));

  result.stream.reset(gsf_infile_child_by_index(ole, index));
  GsfInput* stream = result.stream.get();
  if (!stream) fail(path, Texts::tr("the file is damaged (its workbook stream cannot be opened)"));
  const gsf_off_t size = gsf_input_size(stream);
  // A stream longer than the file is a damaged directory; refuse it before
  // allocating what it claims.
  if (size < 0 || size > fileSize)
    fail(path, Texts::tr("the file is damaged (its workbook stream is longer than the file)"));
  result.namedBook = index == bookIndex;
  result.size = static_cast<std::size_t>(size);
  if (size > 0) {
    result.data = gsf_input_read(stream, result.size, nullptr);
    if (!result.data) fail(path, Texts::tr("the file is damaged (its workbook stream cannot be read)"));
  }
  return result;
}

// ---- records --------------------------------------------------------------

namespace rec {
using namespace biff::records;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kBof = 0x0809;
}  // namespace rec

// Reads over a record and its CONTINUE records. Fixed-size fields may run
// across a boundary; the characters of a BIFF8 string that cross one resume
// with a fresh flag byte saying whether they are stored one or two bytes each.
class SegmentReader {
 public:
  explicit SegmentReader(const std::vector<Bytes>& segments, std::size_t offset = 0) : segments_(segments), pos_(offset) {}

  bool atEnd() {
    while (seg_ < segments_.size() && pos_ >= segments_[seg_].size) {
      pos_ -= segments_[seg_].size;
      ++seg_;
    }
    return seg_ >= segments_.size();
  }

  std::uint8_t byte() {
    if (atEnd()) damaged(QT_TRANSLATE_NOOP("Workbook", "a record ends in the middle of its data"));
    return segments_[seg_].data[pos_++];
  }
  std::uint16_t word() {
    const std::uint8_t lo = byte();
    return static_cast<std::uint16_t>(lo | (byte() << 8));
  }
  std::uint32_t dword() {
    const std::uint32_t lo = word();
    return lo | (static_cast<std::uint32_t>(word()) << 16);
  }
  // Rich-text runs and East Asian data cross CONTINUE boundaries as plain
  // bytes; an overrun shows at the next read.
  void skip(std::size_t count) { pos_ += count; }

  // A BIFF8 string: 16-bit (or 8-bit, `shortLength`) character count, flags,
  // then the optional rich-text run count and East Asian data size, the
  // characters, and the runs and East Asian data, which are skipped.
  QString unicodeString(bool shortLength = false) {
    const std::size_t count = shortLength ? byte() : word();
    const std::uint8_t flags = byte();
    const std::size_t runs = (flags & 0x08) ? word() : 0;
    const std::size_t farEast = (flags & 0x04) ? dword() : 0;
    QString text = characters(count, (flags & 0x01) == 0);
    skip(runs * 4);
    skip(farEast);
    return text;
  }

  QString characters(std::size_t count, bool compressed) {
    if (count == 0) return {};
    if (seg_ >= segments_.size() || pos_ > segments_[seg_].size)
      damaged(QT_TRANSLATE_NOOP("Workbook", "a string runs past the end of its record"));
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    std::size_t done = 0;
    for (;;) {
      const Bytes& s = segments_[seg_];
      const std::size_t available = s.size - pos_;
      const std::uint8_t* p = s.data + pos_;
      if (compressed) {
        const std::size_t n = std::min(count - done, available);
        for (std::size_t i = 0; i < n; ++i) out[done + i] = p[i];
        done += n;
        pos_ += n;
      } else {
        const std::size_t n = std::min(count - done, available / 2);
        for (std::size_t i = 0; i < n; ++i) out[done + i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        done += n;
        pos_ += 2 * n;
      }
      if (done == count) return text;
      // The rest is in the next CONTINUE record, after a flag byte of its own.
      if (pos_ != s.size) damaged(QT_TRANSLATE_NOOP("Workbook", "a string is cut in the middle of a character"));
      ++seg_;
      pos_ = 0;
      if (seg_ >= segments_.size() || segments_[seg_].size == 0)
        damaged(QT_TRANSLATE_NOOP("Workbook", "a string runs past the end of its record"));
      compressed = (segments_[seg_].data[0] & 0x01) == 0;
      pos_ = 1;
    }
  }

 private:
  const std::vector<Bytes>& segments_;
  std::size_t seg_ = 0;
  std::size_t pos_;
};

// ---- the workbook ---------------------------------------------------------

// Excel 2003 and later also write the error of data still being fetched.
QString errorText(std::uint8_t code) {
  return code == 0x2B ? QStringLiteral("#GETTING_DATA") : errorValueText(code);
}

class XlsParser {
 public:
  XlsParser(const WorkbookStream& stream, long long maxCells)
      : stream_(stream),
        records_(stream.data, stream.size,
                 QT_TRANSLATE_NOOP("Workbook", "the workbook stream ends in the middle of the data"),
                 QT_TRANSLATE_NOOP("Workbook", "the workbook stream ends in the middle of a record")),
        cells_(maxCells) {}

  Sheet parse() {
    readGlobals();
    readFirstSheet();
    Sheet sheet = cells_.finish();
    sheet.date1904 = date1904_;
    return sheet;
  }

 private:
  // The workbook globals: string table, formats, date system, code page and
  // where the first worksheet starts.
  void readGlobals() {
    const Record bof = records_.next();
    if (bof.type == rec::kBof2 || bof.type == rec::kBof3 || bof.type == rec::kBof4)
      refuse(Texts::tr("the workbook is in an Excel 2.x-4.x format, which is not supported"));
    if (bof.type != rec::kBof || bof.body.size < 4)
      damaged(QT_TRANSLATE_NOOP("Workbook", "the workbook stream does not start with a BOF record"));
    const std::uint16_t version = u16(bof.body.data);
    biff8_ = version == 0x0600 || (version != 0x0500 && !stream_.namedBook);
    if (u16(bof.body.data + 2) != 0x0005)
      damaged(QT_TRANSLATE_NOOP("Workbook", "the workbook stream does not start with the workbook globals"));

    QHash<int, QString> formats;
    std::vector<int> xfFormats;
    std::optional<std::uint32_t> sheetOffset;
    for (bool end = false; !end;) {
      const Record r = records_.next();
      switch (r.type) {
        case rec::kEof: end = true; break;
        case rec::kFilePass: refuse(encrypted());
        case rec::kCodePage:
          if (r.body.size >= 2) codePageNumber_ = u16(r.body.data);
          break;
        case rec::kDateMode:
          if (r.body.size >= 2) date1904_ = u16(r.body.data) != 0;
          break;
        case rec::kFormat: {
          if (r.body.size < 3) break;
          const int id = u16(r.body.data);
          if (biff8_) {
            std::vector<Bytes> segments{r.body};
            records_.takeContinues(segments);
            SegmentReader reader(segments, 2);
            formats.insert(id, reader.unicodeString());
          } else {
            formats.insert(id, byteString(r.body, 2, false));
          }
          break;
        }
        case rec::kXf:
          if (r.body.size < 4) damaged(QT_TRANSLATE_NOOP("Workbook", "an XF record is too short"));
          xfFormats.push_back(u16(r.body.data + 2));
          break;
        case rec::kSst:
          readSst(r);
          break;
        case rec::kBoundSheet:
          // The first worksheet in the workbook's order; chart sheets and
          // macro modules have no cells.
          if (r.body.size >= 6 && !sheetOffset && r.body.data[5] == 0) sheetOffset = u32(r.body.data);
          break;
        default: break;
      }
    }
    if (!sheetOffset) damaged(QT_TRANSLATE_NOOP("Workbook", "the workbook has no worksheet"));
    sheetOffset_ = *sheetOffset;
    xfStyles_.reserve(xfFormats.size());
    for (const int id : xfFormats) xfStyles_.push_back(numberStyleOf(id, formats.value(id)));
  }

  // The shared string table, whose strings may be split across CONTINUE
  // records at any character.
  void readSst(const Record& r) {
    std::vector<Bytes> segments{r.body};
    records_.takeContinues(segments);
    SegmentReader reader(segments);
    reader.dword();  // total references
    const std::uint32_t unique = reader.dword();
    std::size_t total = 0;
    for (const Bytes& b : segments) total += b.size;
    // Each string takes at least three bytes; a larger count is a lie.
    sst_.reserve(std::min<std::size_t>(unique, total / 3));
    for (std::uint32_t i = 0; i < unique && !reader.atEnd(); ++i) sst_.push_back(reader.unicodeString());
  }

  void readFirstSheet() {
    if (!records_.seek(sheetOffset_))
      damaged(QT_TRANSLATE_NOOP("Workbook", "a sheet starts past the end of the workbook stream"));
    const Record bof = records_.next();
    if (bof.type != rec::kBof)
      damaged(QT_TRANSLATE_NOOP("Workbook", "the first worksheet does not start with a BOF record"));
    int depth = 1;
    // A formula whose text result comes in the STRING record that follows.
    int pendingRow = -1;
    int pendingColumn = 0;
    while (depth > 0) {
      const Record r = records_.next();
      const std::uint8_t* d = r.body.data;
      const std::size_t n = r.body.size;
      if (r.type == rec::kBof) {
        ++depth;  // an embedded chart's substream
        continue;
      }
      if (r.type == rec::kEof) {
        --depth;
        continue;
      }
      if (depth != 1) continue;
      switch (r.type) {
        case rec::kLabelSst: {
          if (n < 10) damaged(QT_TRANSLATE_NOOP("Workbook", "a LABELSST record is too short"));
          const std::uint32_t index = u32(d + 6);
          if (index >= sst_.size())
            damaged(QT_TRANSLATE_NOOP("Workbook", "a cell refers to a string missing from the shared string table"));
          setText(u16(d), u16(d + 2), sst_[index]);
          break;
        }
        case rec::kLabel:
        case rec::kRString: {
          if (n < 8) damaged(QT_TRANSLATE_NOOP("Workbook", "a LABEL record is too short"));
          setText(u16(d), u16(d + 2), recordString(r, 6));
          break;
        }
        case rec::kNumber:
          if (n < 14) damaged(QT_TRANSLATE_NOOP("Workbook", "a NUMBER record is too short"));
          setNumber(u16(d), u16(d + 2), u16(d + 4), f64(d + 6));
          break;
        case rec::kRk:
          if (n < 10) damaged(QT_TRANSLATE_NOOP("Workbook", "an RK record is too short"));
          setNumber(u16(d), u16(d + 2), u16(d + 4), rkValue(u32(d + 6)));
          break;
        case rec::kMulRk: {
          if (n < 6) damaged(QT_TRANSLATE_NOOP("Workbook", "a MULRK record is too short"));
          const int row = u16(d);
          const int first = u16(d + 2);
          const std::size_t count = (n - 6) / 6;
          for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = d + 4 + 6 * i;
            setNumber(row, first + static_cast<int>(i), u16(p), rkValue(u32(p + 2)));
          }
          break;
        }
        case rec::kBoolErr:
          if (n < 8) damaged(QT_TRANSLATE_NOOP("Workbook", "a BOOLERR record is too short"));
          if (d[7]) setError(u16(d), u16(d + 2), d[6]);
          else setBoolean(u16(d), u16(d + 2), d[6] != 0);
          break;
        case rec::kFormula: {
          if (n < 14) damaged(QT_TRANSLATE_NOOP("Workbook", "a FORMULA record is too short"));
          const int row = u16(d);
          const int column = u16(d + 2);
          const std::uint8_t* result = d + 6;
          pendingRow = -1;
          if (u16(result + 6) != 0xFFFF) {
            setNumber(row, column, u16(d + 4), f64(result));
          } else {
            switch (result[0]) {
              case 0:
                pendingRow = row;
                pendingColumn = column;
                break;
              case 1: setBoolean(row, column, result[2] != 0); break;
              case 2: setError(row, column, result[2]); break;
              default: break;  // an empty text
            }
          }
          break;
        }
        case rec::kString:
          if (pendingRow >= 0) {
            setText(pendingRow, pendingColumn, recordString(r, 0));
            pendingRow = -1;
          }
          break;
        default: break;
      }
    }
  }

  // The string of a LABEL, RSTRING or STRING record starting at `offset`,
  // with the CONTINUE records that a long one spills into.
  QString recordString(const Record& r, std::size_t offset) {
    if (!biff8_) return byteString(r.body, offset, true);
    std::vector<Bytes> segments{r.body};
    records_.takeContinues(segments);
    SegmentReader reader(segments, offset);
    return reader.unicodeString();
  }

  // A BIFF5 byte string: 8- or 16-bit length, then bytes in the code page.
  QString byteString(const Bytes& body, std::size_t offset, bool wideLength) {
    const ByteString string = byteStringAt(body.data, body.size, offset, wideLength);
    if (!codePage_) codePage_.emplace(codePageNumber_);
    return codePage_->decode(string.bytes, string.length);
  }

  NumberStyle styleOf(int xf) const {
    return static_cast<std::size_t>(xf) < xfStyles_.size() ? xfStyles_[static_cast<std::size_t>(xf)] : NumberStyle::General;
  }

  void put(int row, int column, Cell&& cell) { cells_.add(row + 1, column, std::move(cell)); }

  // A surrogate without its other half is no character: stored, it would
  // reach the database as "?" without a word.
  static bool hasLoneSurrogate(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t u = text[i].unicode();
      if (u < 0xD800 || u > 0xDFFF) continue;
      if (u <= 0xDBFF && i + 1 < n && text[i + 1].unicode() >= 0xDC00 && text[i + 1].unicode() <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    return false;
  }

  void setText(int row, int column, const QString& text) {
    if (hasLoneSurrogate(text))
      refuse(Texts::tr("cell %1 holds a text with a broken character (half of a UTF-16 surrogate pair)")
                 .arg(CellAddress{row + 1, column}.toString()));
    Cell cell;
    cell.kind = Cell::Kind::Text;
    cell.text = text;
    put(row, column, std::move(cell));
  }
  void setNumber(int row, int column, int xf, double value) {
    Cell cell;
    cell.kind = Cell::Kind::Number;
    cell.style = styleOf(xf);
    cell.number = value;
    put(row, column, std::move(cell));
  }
  void setBoolean(int row, int column, bool value) {
    Cell cell;
    cell.kind = Cell::Kind::Boolean;
    cell.boolean = value;
    put(row, column, std::move(cell));
  }
  void setError(int row, int column, std::uint8_t code) {
    Cell cell;
    cell.kind = Cell::Kind::Error;
    cell.text = errorText(code);
    put(row, column, std::move(cell));
  }

 private:
  const WorkbookStream& stream_;
  RecordStream records_;
  bool biff8_ = true;
  bool date1904_ = false;
  std::uint32_t sheetOffset_ = 0;
  int codePageNumber_ = 1252;
  std::optional<CodePage> codePage_;  // made at the first byte string
  std::vector<QString> sst_;
  std::vector<NumberStyle> xfStyles_;
  SheetBuilder cells_;
};

}  // namespace

Sheet readXls(const QString& path, long long maxCells) {
  if (const QString reason = notARegularFile(path); !reason.isEmpty()) fail(path, reason);
  const gsf::Capture capture;
  return guardedRead<Unreadable>(path, [&] {
    const WorkbookStream stream = readWorkbookStream(path);
    return XlsParser(stream, maxCells).parse();
  });
}

}  // namespace conversor
