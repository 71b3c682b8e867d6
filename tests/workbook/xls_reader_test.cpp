// The .xls reader on real files: one written by xlwt, and record streams
// built by fixtures/make_xls.py for what xlwt never writes (cached formula
// results, strings split across CONTINUE records, Excel 5/95 byte strings,
// encryption, damage).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>

#include "ReaderTestSupport.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

using test::openError;

class XlsReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    test::runFixtureScript("make_xls.py", dir_->path());
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static QString fixture(const char* name) { return dir_->filePath(QString::fromLatin1(name)); }

  static QString writeFile(const QString& name, const QByteArray& bytes) {
    return test::writeFile(dir_->filePath(name), bytes);
  }

  static QByteArray contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  // Opens a workbook and reads every stored cell; a damaged file may open or
  // be refused, but only ever through the reader's own errors.
  static void openAndReadAll(const QString& path) {
    try {
      Workbook workbook(path);
      const Sheet& sheet = workbook.sheet();
      for (int row = 1; row <= sheet.lastRow(); ++row)
        for (int column = 0; column < 256; ++column) try {
            workbook.text(row, column);
          } catch (const CellValueError&) {
          }
    } catch (const WorkbookError& e) {
      EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
  }

  static std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QTemporaryDir> XlsReader::dir_;

struct Expected {
  const char* address;
  const char* text;  // nullptr: an error cell, `error` its value
  const char* error = nullptr;
};

void expectTexts(const Workbook& workbook, std::initializer_list<Expected> cells) {
  for (const Expected& e : cells) {
    const QString address = QString::fromLatin1(e.address);
    if (e.text) {
      EXPECT_EQ(workbook.text(address), QString::fromUtf8(e.text)) << e.address;
      continue;
    }
    try {
      workbook.text(address);
      ADD_FAILURE() << e.address << " gave a text, expected the error " << e.error;
    } catch (const CellValueError& error) {
      EXPECT_EQ(error.message(), QStringLiteral("Cell %1 holds the error value %2").arg(address, QString::fromUtf8(e.error)));
    }
  }
}

TEST_F(XlsReader, EveryKindOfCellAsXlwtWritesIt) {
  const Workbook workbook(fixture("kinds.xls"));
  expectTexts(workbook, {
                            {"A1", "Texto com acentuação"},
                            {"B1", "  com brancos  "},
                            {"C1", "duas\nlinhas"},
                            {"A2", "1234,5"},
                            {"B2", "12345678000195"},
                            {"C2", "0,3"},
                            {"D2", "-17"},
                            {"A3", "15/03/2023 14:30:05"},
                            {"B3", "31/12/1999"},
                            {"C3", "06:45:00"},
                            {"D3", "1234,5679"},
                            {"A4", "-1"},
                            {"B4", "0"},
                            {"C4", nullptr, "#N/A"},
                            {"A5", ""},
                            {"B5", ""},  // a blank cell with a style
                            {"A7", "depois do texto longo"},
                            {"Z99", ""},  // past the data
                        });
  EXPECT_EQ(workbook.text(QStringLiteral("A6")), QString(9000, u'x'));  // a string continued past its record
  EXPECT_FALSE(workbook.sheet().date1904);
}

TEST_F(XlsReader, CachedFormulaResultsSplitStringsAndEveryCellRecord) {
  const Workbook workbook(fixture("crafted8.xls"));
  expectTexts(workbook, {
                            // the shared string table across CONTINUE records
                            {"A1", "Olá mundo"},
                            {"B1", "Prefeitura"},  // two-byte characters, then one-byte after the break
                            {"C1", "Rico"},        // rich-text runs split across the break
                            {"D1", "AÇÃO"},        // East Asian data skipped
                            {"E1", "€α"},          // characters start in the next record
                            {"F1", ""},
                            // NUMBER and the RK forms
                            {"A2", "1234,5"},
                            {"B2", "12345678"},
                            {"C2", "12004,55"},
                            {"D2", "1,5"},
                            {"E2", "-3"},
                            // MULRK with general, date and currency formats; a currency code
                            {"A3", "7"},
                            {"B3", "15/03/2023"},
                            {"C3", "2,5"},
                            {"D3", "1234,5679"},
                            {"A4", "-1"},
                            {"B4", "0"},
                            {"C4", nullptr, "#N/A"},
                            {"D4", nullptr, "#DIV/0!"},
                            {"E4", nullptr, "#GETTING_DATA"},
                            // formulas: number, text in a continued STRING record, boolean,
                            // error, empty text, a date
                            {"A5", "0,3"},
                            {"B5", "Resultado de fórmula"},
                            {"C5", "-1"},
                            {"D5", nullptr, "#DIV/0!"},
                            {"E5", ""},
                            {"F5", "15/03/2023 06:00:00"},
                            {"A6", "15/03/2023 12:00:00"},
                            {"B6", "18:00:00"},
                            {"C6", "16/03/2023"},
                            // BLANK, MULBLANK, LABEL, RSTRING
                            {"A7", ""},
                            {"C7", ""},
                            {"E7", "Rótulo\r\nlinha"},
                            {"F7", "Negrito"},
                            // after an embedded chart, whose own records are not cells
                            {"A8", "42"},
                            {"A9", ""},
                        });
}

TEST_F(XlsReader, Excel95ByteStringsInTheCodePageAnd1904Dates) {
  const Workbook workbook(fixture("biff5.xls"));
  EXPECT_TRUE(workbook.sheet().date1904);
  expectTexts(workbook, {
                            {"A1", "Москва"},
                            {"A2", "1337"},
                            {"B2", "13,37"},
                            {"A3", "01/01/1904"},
                            {"B3", "02/01/1908"},
                            {"A4", "Ок"},
                        });
}

TEST_F(XlsReader, UnreadableFilesAreRefusedNamingThePathAndTheReason) {
  const QString missing = dir_->filePath(QStringLiteral("missing.xls"));
  const QString binary = writeFile(QStringLiteral("binary.xls"), QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8));
  const QByteArray kinds = contents(fixture("kinds.xls"));
  const QString headerOnly = writeFile(QStringLiteral("header_only.xls"), kinds.left(100));
  const QString half = writeFile(QStringLiteral("half.xls"), kinds.left(kinds.size() / 2));
  const struct {
    QString path;
    QString reason;
  } cases[] = {
      {missing, QStringLiteral("the file does not exist")},
      {binary, QStringLiteral("not a workbook of a kind that can be read (.xls, .xlsx, .ods) nor a text file (.csv): "
                              "it holds the control character 0x00 at character 4")},
      {headerOnly, QStringLiteral("the file is damaged (No OLE2 signature)")},
      {half, QStringLiteral("the file is damaged (Inconsistent block allocation table)")},
      {fixture("encrypted.xls"), QStringLiteral("the workbook is encrypted (protected by a password)")},
      {fixture("no_workbook_stream.xls"),
       QStringLiteral("not an Excel workbook (the compound file holds no workbook stream)")},
      {fixture("no_eof.xls"), QStringLiteral("the file is damaged (the workbook stream ends in the middle of the data)")},
      {fixture("long_record.xls"),
       QStringLiteral("the file is damaged (the workbook stream ends in the middle of a record)")},
      {fixture("long_string.xls"), QStringLiteral("the file is damaged (a string runs past the end of its record)")},
      {fixture("bad_sst_index.xls"),
       QStringLiteral("the file is damaged (a cell refers to a string missing from the shared string table)")},
      {fixture("lone_surrogate.xls"),
       QStringLiteral("cell C2 holds a text with a broken character (half of a UTF-16 surrogate pair)")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(openError(c.path), QStringLiteral("Cannot open workbook %1: %2").arg(c.path, c.reason));
}

TEST_F(XlsReader, TruncatedOrCorruptedFilesNeverCrash) {
  for (const char* name : {"kinds.xls", "crafted8.xls", "biff5.xls"}) {
    const QByteArray original = contents(fixture(name));
    const QString path = dir_->filePath(QStringLiteral("damaged.xls"));
    for (qsizetype length = 8; length < original.size(); length += 127) {
      writeFile(QStringLiteral("damaged.xls"), original.left(length));
      openAndReadAll(path);
    }
    // One byte at a time set to 0xFF or 0x00 over the whole file, the
    // compound file's tables as well as the records.
    for (qsizetype at = 8; at < original.size(); at += 17) {
      QByteArray bytes = original;
      bytes[at] = static_cast<char>(at % 2 ? 0xFF : 0x00);
      writeFile(QStringLiteral("damaged.xls"), bytes);
      openAndReadAll(path);
    }
  }
}

// Opens the workbook with room for the reader's own needs and no more, and
// exits 0 when its last cell reads.
[[noreturn]] void readInLittleRoom(const QString& path) {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t room = static_cast<rlim_t>(pages) * 4096 + (rlim_t{256} << 20);
  const rlimit limit{room, room};
  if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  const Workbook workbook(path);
  std::_Exit(workbook.text(501, 65535) == QStringLiteral("longe") ? 0 : 3);
}

// A cell in the last column takes the room of one cell, not of a row of
// sixty thousand: with a row per cell, the sheet would need over a gigabyte.
TEST_F(XlsReader, CellsInTheLastColumnTakeTheRoomOfCells) {
  const QString path = fixture("far_column.xls");
  EXPECT_EXIT(readInLittleRoom(path), ::testing::ExitedWithCode(0), "");

  const Workbook workbook(path);
  const Sheet& sheet = workbook.sheet();
  EXPECT_EQ(sheet.lastRow(), 501);
  EXPECT_EQ(sheet.columnCount(1), 65536);
  expectTexts(workbook, {{"A1", "um"}, {"B1", "2"}, {"C1", ""}, {"A2", ""}});
  for (const auto& [row, text] : {std::pair{1, "0"}, {2, "1"}, {500, "499"}, {501, "longe"}})
    EXPECT_EQ(workbook.text(row, 65535), QString::fromUtf8(text)) << "row " << row;
  EXPECT_EQ(workbook.text(2, 65534), QString());
}

TEST_F(XlsReader, ASheetOfMoreCellsThanTheLimitIsRefused) {
  const QString path = fixture("far_column.xls");
  // A1, B1, 500 numbers and a text in the last column.
  EXPECT_EQ(readXls(path, 503).columnCount(501), 65536);
  try {
    readXls(path, 502);
    ADD_FAILURE() << "read past the limit";
  } catch (const WorkbookError& e) {
    EXPECT_EQ(e.message(),
              QStringLiteral("Cannot open workbook %1: the first sheet is too large to read (more than 502 cells)").arg(path));
  }
}

}  // namespace
}  // namespace conversor
