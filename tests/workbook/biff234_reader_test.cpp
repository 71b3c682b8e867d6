// The Excel 2.x-4.0 reader on record streams built here: the cell records of
// each generation, formats numbered in order, byte strings in the code page,
// a BIFF4 workbook's first worksheet, and damaged streams refused.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <string>

#include "ReaderTestSupport.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

// A little-endian record stream.
class Stream {
 public:
  // Appends type, body length and body, and returns the stream so that calls can be chained. An
  // end record, record(0x000A, {}), becomes 0A 00 00 00. The length field has 16 bits, so a body
  // must stay below 65536 bytes.
  Stream& record(std::uint16_t type, const QByteArray& body) {
    put16(bytes_, type);
    put16(bytes_, static_cast<std::uint16_t>(body.size()));
    bytes_ += body;
    return *this;
  }
  const QByteArray& bytes() const { return bytes_; }

  // Low byte first: 0x8001 is written as 01 80.
  static void put16(QByteArray& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  static QByteArray u16(std::initializer_list<std::uint16_t> values) {
    QByteArray out;
    for (const auto v : values) put16(out, v);
    return out;
  }
  static QByteArray f64(double value) {
    char raw[8];
    std::memcpy(raw, &value, 8);  // the machines here are little-endian, as the format
    return QByteArray(raw, 8);
  }
  // An 8-bit-length byte string; `wide`: 16-bit length (BIFF3/4 LABEL, STRING).
  static QByteArray text(const QByteArray& bytes, bool wide = false) {
    // The length counts bytes, not characters of the source; the narrow form has one byte for it,
    // so it serves texts of up to 255 bytes.
    QByteArray out;
    if (wide) put16(out, static_cast<std::uint16_t>(bytes.size()));
    else out += static_cast<char>(bytes.size());
    return out + bytes;
  }
  // BIFF2 cell attributes: XF 0, the format index in the second byte.
  static QByteArray attributes(int format) { return QByteArray("\0", 1) + static_cast<char>(format) + QByteArray("\0", 1); }

 private:
  QByteArray bytes_;
};

class Biff234Reader : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) { return test::writeFile(dir_.filePath(name), bytes); }
  // Turns the exception of an error cell into a text such as "error #DIV/0!", so that error cells
  // fit in the same table of expected texts as the others.
  static std::string read(const Workbook& workbook, const char* address) {
    try {
      return workbook.text(QString::fromLatin1(address)).toStdString();
    } catch (const CellValueError& e) {
      return "error " + e.errorValue().toStdString();
    }
  }
  QTemporaryDir dir_;
};

// An Excel 2.x worksheet: cell attributes carry the format, INTEGER
// records, a formula's text in the STRING record after it.
QByteArray excel2Worksheet() {
  using S = Stream;
  S s;
  // Cell bodies start with row and column counted from zero, so {0, 1} is B1. The format index
  // counts the 0x001E records in order: 0 is General, 1 is 0.00, 2 the date and 3 the currency. In
  // the two 0x0005 records the second byte tells a boolean (0) from an error code (1). The first
  // 0x0006 record ends its value in FF FF, which means that its result is the text in the 0x0007
  // record right after it, so these two must stay together.
  s.record(0x0009, S::u16({0x0007, 0x0010}))
      .record(0x0042, S::u16({0x8001}))  // Windows-1252 as Excel 2.x names it
      .record(0x001E, S::text("General"))
      .record(0x001E, S::text("0.00"))
      .record(0x001E, S::text("dd/mm/yyyy"))
      .record(0x001E, S::text("\"R$\"#,##0.00"))
      .record(0x0002, S::u16({0, 0}) + S::attributes(0) + S::u16({42}))
      .record(0x0003, S::u16({0, 1}) + S::attributes(2) + S::f64(45000))
      .record(0x0004, S::u16({0, 2}) + S::attributes(0) + S::text("S\xE3o Jo\xE3o\r\nCentro"))
      .record(0x0005, S::u16({0, 3}) + S::attributes(0) + QByteArray("\x01\x00", 2))
      .record(0x0005, S::u16({0, 4}) + S::attributes(0) + QByteArray("\x07\x01", 2))
      .record(0x0003, S::u16({0, 5}) + S::attributes(3) + S::f64(1234.56789))
      .record(0x0006, S::u16({1, 0}) + S::attributes(0) + QByteArray("\0\0\0\0\0\0\xFF\xFF", 8) + QByteArray(3, '\0'))
      .record(0x0007, S::text("abc"))
      .record(0x0006, S::u16({1, 1}) + S::attributes(1) + S::f64(2.5) + QByteArray(3, '\0'))
      .record(0x0001, S::u16({1, 2}) + S::attributes(0))
      .record(0x000A, {});
  return s.bytes();
}

TEST_F(Biff234Reader, AnExcel2WorksheetReadsByTheRulesOfTheOtherFormats) {
  // B1 holds 45000 with the date format and reads 15/03/2023; F1 holds 1234.56789 with the
  // currency format and is rounded to four decimals. C2 is a blank cell that has only attributes,
  // and reads as an empty text.
  const Workbook workbook(write(QStringLiteral("excel2.xls"), excel2Worksheet()));
  const struct {
    const char* address;
    const char* text;
  } cases[] = {
      {"A1", "42"},
      {"B1", "15/03/2023"},
      {"C1", "São João\r\nCentro"},
      {"D1", "-1"},
      {"E1", "error #DIV/0!"},
      {"F1", "1234,5679"},
      {"A2", "abc"},
      {"B2", "2,5"},
      {"C2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(read(workbook, c.address), c.text);
  }
}

// An Excel 4.0 workbook: globals, a chart sheet, then the first worksheet
// with formats of its own, then a second worksheet; an Excel 3.0 worksheet
// in the 1904 date system.
TEST_F(Biff234Reader, TheFirstWorksheetOfABiff4WorkbookAndTheDateSystem) {
  using S = Stream;
  const QByteArray xf4 = QByteArray("\0", 1);
  S book;
  // Each part opens with a 0x0409 record, whose second word gives its kind (0x0100 globals, 0x0020
  // chart, 0x0010 worksheet), and closes with 0x000A. The chart's 99 in A1 and the second
  // worksheet's "segunda" in B1 are there to be passed over: either would show up in the checks
  // below.
  book.record(0x0409, S::u16({0, 0x0100, 0}))
      .record(0x0042, S::u16({1252}))
      .record(0x041E, S::u16({0}) + S::text("General"))
      .record(0x0443, QByteArray(12, '\0'))
      .record(0x000A, {})
      .record(0x0409, S::u16({0, 0x0020, 0}))
      .record(0x0203, S::u16({0, 0, 0}) + S::f64(99))
      .record(0x000A, {})
      .record(0x0409, S::u16({0, 0x0010, 0}))
      .record(0x041E, S::u16({0}) + S::text("General"))
      .record(0x041E, S::u16({0}) + S::text("hh:mm"))
      .record(0x0443, QByteArray(12, '\0'))
      .record(0x0443, QByteArray("\0\x01", 2) + QByteArray(10, '\0'))
      .record(0x0203, S::u16({0, 0, 1}) + S::f64(0.5))
      .record(0x0204, S::u16({0, 1, 0}) + S::text("primeira", true))
      .record(0x027E, S::u16({1, 0, 0}) + QByteArray("\x2A\x00\x00\x00", 4))  // RK: 10 as an integer
      .record(0x000A, {})
      .record(0x0409, S::u16({0, 0x0010, 0}))
      .record(0x0204, S::u16({0, 1, 0}) + S::text("segunda", true))
      .record(0x000A, {});
  const Workbook workbook(write(QStringLiteral("book4.xlw"), book.bytes()));
  // The cell's third word picks XF 1, whose second byte picks format 1, "hh:mm". Those exist only
  // in the worksheet's own lists, as the globals have a single format. The format only makes the
  // cell a time: 0.5 reads with seconds, not as "12:00".
  EXPECT_EQ(read(workbook, "A1"), "12:00:00");
  EXPECT_EQ(read(workbook, "B1"), "primeira");
  // In 0x2A, binary 101010, the low two bits are 10 and mark an integer; the remaining bits, 1010,
  // are the value 10.
  EXPECT_EQ(read(workbook, "A2"), "10");

  S excel3;
  // The 0x0022 record with the value 1 selects the 1904 date system, where day 0 is 01/01/1904, so
  // the serial 1 is the day after. The only XF points at format 1, the date, and not at General.
  excel3.record(0x0209, S::u16({0, 0x0010, 0}))
      .record(0x0022, S::u16({1}))
      .record(0x001E, S::text("General"))
      .record(0x001E, S::text("d/m/yy"))
      .record(0x0243, QByteArray("\0\x01", 2) + QByteArray(10, '\0'))
      .record(0x0203, S::u16({0, 0, 0}) + S::f64(1))
      .record(0x000A, {});
  EXPECT_EQ(read(Workbook(write(QStringLiteral("excel3.xls"), excel3.bytes())), "A1"), "02/01/1904");
}

TEST_F(Biff234Reader, DamagedOrEncryptedStreamsAreRefusedAndNeverCrash) {
  // The cases below cut from the end. The last 4 bytes are the whole end record, so dropping them
  // leaves a stream that stops between records; dropping 6 also takes 2 of the 7 body bytes of the
  // blank cell before it. The long label announces 9 bytes and has 3.
  const QByteArray whole = excel2Worksheet();
  const struct {
    const char* name;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"no_eof.xls", whole.left(whole.size() - 4), "the file is damaged (the file ends before the end of the first worksheet)"},
      {"cut.xls", whole.left(whole.size() - 6), "the file is damaged (the file ends in the middle of a record)"},
      {"encrypted.xls", Stream().record(0x0009, Stream::u16({7, 0x10})).record(0x002F, QByteArray(4, '\0')).bytes(),
       "the workbook is encrypted (protected by a password)"},
      {"short.xls",
       Stream().record(0x0009, Stream::u16({7, 0x10})).record(0x0003, Stream::u16({0, 0})).record(0x000A, {}).bytes(),
       "the file is damaged (a NUMBER record is too short)"},
      {"long_label.xls",
       Stream()
           .record(0x0009, Stream::u16({7, 0x10}))
           .record(0x0004, Stream::u16({0, 0}) + Stream::attributes(0) + QByteArray("\x09" "abc", 4))
           .record(0x000A, {})
           .bytes(),
       "the file is damaged (a string runs past the end of its record)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = write(QString::fromLatin1(c.name), c.bytes);
    // Both arguments go in with one call, so a "%" in the path is not taken for a place marker.
    EXPECT_EQ(test::openError(path), QStringLiteral("Cannot open workbook %1: %2").arg(path, QString::fromLatin1(c.reason)));
  }
  // Cut anywhere: read or refused, never a crash.
  for (qsizetype length = 8; length < whole.size(); ++length) {
    const QString path = write(QStringLiteral("cut_anywhere.xls"), whole.left(length));
    try {
      const Workbook workbook(path);
      (void)workbook.text(1, 0);
    } catch (const WorkbookError&) {
    }
  }
}

}  // namespace
}  // namespace conversor
