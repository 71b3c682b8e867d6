// The OpenDocument reader on packages and flat files written by
// fixtures/make_ods.py: what the table XML can hold, and what is refused.
// (The value types against the other formats: the cross-format test of
// xlsx_reader_test.cpp.)

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ReaderTestSupport.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

using test::cellTexts;

class OdsReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    test::runFixtureScript("make_ods.py", dir_->path());
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static QString fixture(const char* name) { return dir_->filePath(QString::fromLatin1(name)); }

  static std::unique_ptr<QTemporaryDir> dir_;
};
std::unique_ptr<QTemporaryDir> OdsReader::dir_;

TEST_F(OdsReader, TheFirstTableAsTheSpreadsheetApplicationShowsIt) {
  const std::map<std::string, std::string> expected = {
      // Spans and an annotation; text:s, text:tab and text:line-break; a
      // paragraph a line.
      {"A1", "Rua das  Flores\tfim\nx\nsegunda"},
      {"B1", "0,25"},                 // a percentage reads as its number
      {"C1", "08:30:05"},             // a time
      {"D1", "29/02/2024 10:00:00"},  // a date with its time
      {"E1", "a b"},                  // white space of the XML collapses
      {"F1", "sem tipo"},             // no value type: its paragraph
      {"H1", "\r&<"},                 // character references are characters
      // A row of two equal cells, repeated three times.
      {"A2", "7"},
      {"B2", "7"},
      {"A3", "7"},
      {"B3", "7"},
      {"A4", "7"},
      {"B4", "7"},
      // A merged range: its covered cell reads empty, whatever it hides.
      {"A5", "A5:B5"},
      {"C5", "depois"},
      // A row group; a hundred empty cells repeated between two.
      {"A6", "no grupo"},
      {"CX6", "longe"},
  };
  for (const char* name : {"structure.ods", "structure.fods", "no_mimetype.ods", "structure_utf16.fods"}) {
    SCOPED_TRACE(name);
    const Workbook workbook(fixture(name));
    EXPECT_EQ(cellTexts(workbook), expected);
    // The empty rows repeated to the sheet's last row take no room.
    EXPECT_EQ(workbook.sheet().lastRow(), 6);
  }
}

TEST_F(OdsReader, DamagedFilesAndOtherDocumentsAreRefusedWithTheReason) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"truncated.ods", "not a readable zip package"},
      {"no_content.ods", "the OpenDocument package has no content.xml, the part that holds the sheets"},
      {"text.odt", "an OpenDocument file of another kind (application/vnd.oasis.opendocument.text), not a spreadsheet"},
      {"no_table.ods", "the workbook has no sheet"},
      {"bad_xml.ods", "the part content.xml is damaged at line 4: </table:table> does not close the open element"},
      {"bad_date.ods", "a cell of type date holds the malformed value '29/02/2024'"},
      {"encrypted.ods", "the workbook is encrypted (protected by a password)"},
      {"other.xml", "an XML file or web page, not an OpenDocument spreadsheet nor delimited text"},
      {"page.xls", "an XML file or web page, not an OpenDocument spreadsheet nor delimited text"},
      {"blanks_too_long.ods", "cell B1 holds a text longer than 32767 characters, the most a cell holds"},
      {"value_too_long.ods", "cell A2 holds a text longer than 32767 characters"},
      {"value_past_last_row.ods", "row 1048577 holds values, past row 1048576, the last of a sheet"},
      {"repeated_past_last_row.ods", "row 1048577 holds values, past row 1048576, the last of a sheet"},
      {"value_past_last_column.ods", "row 2 holds values past column XFD, the last of a sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::expectRefused(fixture(c.file), c.reason);
  }
}

TEST_F(OdsReader, ValuesReachTheLastRowAndColumnAndEmptyCellsMayRepeatPastThem) {
  const Workbook workbook(fixture("rows_to_the_edge.ods"));
  const std::map<std::string, std::string> expected = {{"A1", "a"}, {"XFD1048576", "z"}};
  EXPECT_EQ(cellTexts(workbook), expected);
}

TEST_F(OdsReader, AContentPartThatInflatesFarPastTheFileIsRefusedUnread) {
  // Under the floor, as small files of rows all alike are, both read.
  EXPECT_EQ(Workbook(fixture("inflates_far.ods")).text(1, 0), QStringLiteral("a"));
  const test::LowInflateFloor floor;
  test::expectRefused(fixture("inflates_far.ods"),
                      "the part content.xml inflates to 3 MiB, more than 100 times the size of the whole file, which "
                      "no true sheet does");
  EXPECT_EQ(Workbook(fixture("inflates_little.ods")).text(1, 0), QStringLiteral("a"));
}

TEST_F(OdsReader, CellsThatWritersGetWrongReadAsTheyShow) {
  const Workbook workbook(fixture("quirks.ods"));
  const Sheet& sheet = workbook.sheet();
  // A malformed truth value: its text, not a refusal of the workbook.
  EXPECT_EQ(workbook.text(1, 0), QStringLiteral("1,2345"));
  // A formula's error stored as 0 is the error; a true 0 stays 0, and so
  // does a value that no formula gave.
  for (const auto& [column, error] : {std::pair{1, "#NAME?"}, {2, "Err:502"}, {3, "#DIV/0!"}}) {
    SCOPED_TRACE(column);
    const Cell cell = sheet.at(1, column);
    EXPECT_EQ(cell.kind, Cell::Kind::Error);
    EXPECT_EQ(cell.text, QString::fromUtf8(error));
    EXPECT_THROW(workbook.text(1, column), CellValueError);
  }
  EXPECT_EQ(workbook.text(1, 4), QStringLiteral("0"));
  EXPECT_EQ(workbook.text(1, 5), QStringLiteral("0"));
  // 131,072 cells of one 2,000-character text: the text is kept once (kept
  // once a cell, it would pass what a sheet's texts may take).
  EXPECT_EQ(workbook.text(9, 16383), QString(2000, u'r'));
  EXPECT_EQ(workbook.text(2, 0), QString(2000, u'r'));
  EXPECT_EQ(sheet.lastRow(), 9);
}

TEST_F(OdsReader, ACellHoldsAtMost32767Characters) {
  const Workbook workbook(fixture("longest_text.ods"));
  EXPECT_EQ(workbook.text(1, 0), QStringLiteral("a") + QString(32766, u' '));
}

TEST_F(OdsReader, TruncatedFilesNeverCrash) {
  for (const char* name : {"structure.ods", "structure.fods"}) {
    QFile original(fixture(name));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const QString path = dir_->filePath(QStringLiteral("cut_") + QString::fromLatin1(name));
    for (qsizetype length = 1; length < bytes.size(); length += 97) {
      QFile cut(path);
      ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
      cut.write(bytes.left(length));
      cut.close();
      try {
        const Workbook workbook(path);
        cellTexts(workbook);
      } catch (const WorkbookError&) {
      }
    }
  }
}

TEST_F(OdsReader, ASheetOfMoreCellsThanTheLimitIsRefused) {
  EXPECT_NO_THROW(readOds(fixture("structure.ods"), 17));
  EXPECT_THROW(readOds(fixture("structure.ods"), 16), WorkbookError);
}

}  // namespace
}  // namespace conversor
