// The .xlsx reader on real packages: one workbook saved by xlwt and openpyxl
// read alike, the structures and values of the sheet XML, a part larger than
// the reader's buffer, and damaged files refused with a reason.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "GlibCalls.h"
#include "ReaderTestSupport.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

// The fixtures are written once per run of the suite by the script beside
// the tests.
class XlsxFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir();
    QProcess python;
    python.start(QStringLiteral(DEBIAN_PYTHON),
                 {QStringLiteral(CONVERSOR_SOURCE_DIR "/tests/workbook/fixtures/make_xlsx.py"), folder_->path()});
    python.waitForFinished(120000);
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
      error_ = new QString(QString::fromUtf8(python.readAllStandardError()));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
    delete error_;
    error_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(error_, nullptr) << "make_xlsx.py failed: " << error_->toStdString(); }

  static QString fixture(const char* name) { return folder_->filePath(QString::fromLatin1(name)); }

  static QTemporaryDir* folder_;
  static QString* error_;
};
QTemporaryDir* XlsxFixtures::folder_ = nullptr;
QString* XlsxFixtures::error_ = nullptr;

// The text a routine reads, or the error value that ends its run.
std::string readOrError(const Workbook& workbook, const QString& address) {
  try {
    return workbook.text(address).toStdString();
  } catch (const CellValueError& e) {
    EXPECT_EQ(e.address(), address);
    EXPECT_TRUE(e.message().contains(address)) << e.message().toStdString();
    return "error " + e.errorValue().toStdString();
  }
}

TEST_F(XlsxFixtures, OneWorkbookSavedInEveryFormatReadsAlike) {
  const Workbook xls(fixture("same_kinds.xls"));
  const Workbook xlsx(fixture("same_kinds.xlsx"));
  const Workbook ods(fixture("same_kinds.ods"));
  const Workbook biff4(fixture("same_kinds_biff4.xls"));
  const struct {
    const char* address;
    const char* text;
  } cases[] = {
      {"A1", "Avenida São João, 12"},
      {"A2", "  espaços nas pontas  "},  // the caller trims
      {"A3", "linha 1\nlinha 2"},
      {"A4", "1234,5"},
      {"A5", "12345678000195"},
      {"A6", "0,333333333333333"},
      {"A7", "1E+20"},
      {"A8", "0,00000015"},
      {"A9", "-30"},
      {"A10", "1234,5679"},  // currency format: four decimals
      {"A11", "23/07/2020"},
      {"A12", "23/07/2020 09:15:30"},
      {"A13", "13:45:30"},
      {"A14", "-1"},
      {"A15", "0"},
      {"A16", "error #N/A"},
      {"A17", "2469"},                 // formula, cached number
      {"A18", "24/07/2020 09:15:30"},  // formula, cached date-time
      {"A19", "ABC"},                  // formula, cached text
      {"A20", "error #DIV/0!"},        // formula, cached error
      {"A21", "-1"},                   // formula, cached boolean
      {"A22", "2469,1358"},            // formula in a currency format
      {"A23", ""},                     // empty
      {"B2", ""},                      // empty inside the used range
      {"K500", ""},                    // past the last row and column
      {"B1", "fim"},
  };
  for (const auto& c : cases) {
    const QString address = QString::fromLatin1(c.address);
    SCOPED_TRACE(c.address);
    EXPECT_EQ(readOrError(xls, address), c.text);
    EXPECT_EQ(readOrError(xlsx, address), c.text);
    EXPECT_EQ(readOrError(ods, address), c.text) << ".ods";
    EXPECT_EQ(readOrError(biff4, address), c.text) << "Excel 4.0";
  }
}

// What the sheet XML can hold, read into cells: the first sheet in the
// workbook's order (sheet2.xml, reached through an absolute target whose case
// differs from the zip's), 1904 dates, prefixed element names.
TEST_F(XlsxFixtures, ValuesAndStructuresOfTheSheet) {
  const Sheet sheet = readXlsx(fixture("structure.xlsx"));
  EXPECT_TRUE(sheet.date1904);

  using K = Cell::Kind;
  using S = NumberStyle;
  const double eDate = QDate(1904, 1, 1).daysTo(QDate(2020, 7, 23)) + (9 * 3600 + 15 * 60 + 30) / 86400.0;
  const struct {
    const char* address;
    K kind;
    const char16_t* text;  // Text or Error
    double number;         // Number
    S style;
    bool boolean;
  } cases[] = {
      {"A1", K::Text, u"simples", 0, S::General, false},
      {"B1", K::Text, u"rico em partes", 0, S::General, false},  // runs joined, phonetic run left out
      {"C1", K::Text, u"CR\r\nLF e _x0041_ literal", 0, S::General, false},
      {"D1", K::Text, u"<entidades> & éç \"", 0, S::General, false},
      {"E1", K::Text, u"<cdata> & tal", 0, S::General, false},
      {"F1", K::Text, u"", 0, S::General, false},
      {"A2", K::Text, u"inline", 0, S::General, false},
      {"B2", K::Text, u"a\r\nb", 0, S::General, false},  // formula text with an escaped CR
      {"C2", K::Boolean, u"", 0, S::General, true},
      {"D2", K::Boolean, u"", 0, S::General, false},
      {"E2", K::Error, u"#N/A", 0, S::General, false},
      {"F2", K::Number, u"", 1234.5, S::General, false},
      // Cells without a reference follow the previous cell; a row without a
      // number follows the previous row.
      {"A3", K::Number, u"", 1, S::General, false},
      {"B3", K::Number, u"", 2.5, S::General, false},
      {"C3", K::Empty, u"", 0, S::General, false},
      {"E3", K::Number, u"", 5, S::General, false},
      {"F3", K::Number, u"", 6, S::General, false},
      {"A4", K::Number, u"", 7, S::General, false},
      {"A5", K::Number, u"", 1234.56789, S::Currency, false},  // [$R$-416] #,##0.00
      {"B5", K::Number, u"", 42000.5, S::DateTime, false},     // dd/mm/yyyy\ hh:mm
      {"C5", K::Number, u"", 1, S::DateTime, false},           // built-in 14
      {"D5", K::Number, u"", -30.5, S::Currency, false},       // built-in 7
      {"E5", K::Number, u"", 0.25, S::DateTime, false},
      {"F5", K::Number, u"", 3, S::General, false},            // style index out of range
      {"A6", K::Empty, u"", 0, S::General, false},             // styled blank
      {"B6", K::Empty, u"", 0, S::General, false},             // empty <v>
      {"C6", K::Empty, u"", 0, S::General, false},             // formula never calculated
      {"D6", K::Text, u"simples", 0, S::General, false},       // a comment and blanks around the index
      {"E6", K::Number, u"", eDate, S::DateTime, false},       // t="d"
      {"F9", K::Number, u"", 1e20, S::General, false},
      {"A8", K::Empty, u"", 0, S::General, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const CellAddress a = CellAddress::parse(QString::fromLatin1(c.address));
    const Cell& cell = sheet.at(a.row, a.column);
    ASSERT_EQ(cell.kind, c.kind);
    if (c.kind == K::Text || c.kind == K::Error) {
      EXPECT_EQ(cell.text, QString::fromUtf16(c.text));
    }
    if (c.kind == K::Number) {
      EXPECT_NEAR(cell.number, c.number, std::abs(c.number) * 1e-15);
      EXPECT_EQ(cell.style, c.style);
    }
    if (c.kind == K::Boolean) {
      EXPECT_EQ(cell.boolean, c.boolean);
    }
  }
  EXPECT_EQ(sheet.lastRow(), 9);

  // The same cells as routines read them.
  const Workbook workbook(fixture("structure.xlsx"));
  EXPECT_EQ(workbook.text(QStringLiteral("A1")), QStringLiteral("simples"));  // not the other sheet's "segunda"
  EXPECT_EQ(workbook.text(QStringLiteral("C5")), QStringLiteral("02/01/1904"));
  EXPECT_EQ(workbook.text(QStringLiteral("A5")), QStringLiteral("1234,5679"));
  EXPECT_THROW(workbook.text(QStringLiteral("E2")), CellValueError);
}

// The sheet part is read through a buffer far smaller than it: rows and
// texts that straddle its refills, and a text larger than the buffer itself.
TEST_F(XlsxFixtures, PartLargerThanTheReadersBuffer) {
  const Workbook workbook(fixture("large.xlsx"));
  EXPECT_EQ(workbook.sheet().lastRow(), 20001);
  const char* const shared[] = {"zero", "um", "dois"};
  for (int row : {1, 2, 4999, 5000, 7777, 12345, 19999, 20000}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(workbook.text(row, 0), QString::number(row));
    EXPECT_EQ(workbook.text(row, 1), QStringLiteral("linha %1 & tal").arg(row));
    EXPECT_EQ(workbook.text(row, 2), QString::fromLatin1(shared[row % 3]));
  }
  const QString longest = workbook.text(20001, 0);
  ASSERT_EQ(longest.size(), 32767);
  bool pattern = true;
  for (qsizetype i = 0; i < 32765 && pattern; ++i) pattern = longest[i] == QChar(static_cast<char16_t>(u'a' + i % 26));
  EXPECT_TRUE(pattern);
  EXPECT_EQ(longest.right(2), QString::fromUtf8("\U0001D11E"));
  EXPECT_EQ(workbook.text(20001, 1), QStringLiteral("depois"));
}

TEST_F(XlsxFixtures, AUtf16SheetIsConvertedAsItStreams) {
  for (const char* name : {"utf16_le.xlsx", "utf16_be.xlsx"}) {
    SCOPED_TRACE(name);
    const Workbook workbook(fixture(name));
    const QString a1 = workbook.text(1, 0);
    EXPECT_EQ(a1.size(), 32767 - 130 + 2);  // the x up to the pair, and the pair
    EXPECT_EQ(a1.right(3), QStringLiteral("x") + QString::fromUtf8("\U0001D11E"));
    EXPECT_EQ(workbook.text(1, 1), QString::fromUtf8("a\uFFFDb"));  // a surrogate alone is no character
  }
}

TEST_F(XlsxFixtures, UnreadableFilesAreRefusedWithTheReason) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"does_not_exist.xlsx", "does not exist"},
      {"empty.xlsx", "the file is empty"},
      {"not_a_workbook.xlsx", "not a workbook of a kind that can be read (.xls, .xlsx, .ods) nor a text file"},
      {"truncated.xlsx", "not a readable zip package"},
      {"bad_inflate.xlsx", "the part xl/worksheets/sheet1.xml is damaged (its data cannot be inflated)"},
      {"missing_sheet.xlsx", "the first sheet (relationship 'rId5') has no part"},
      {"no_sheets.xlsx", "the workbook has no sheet"},
      {"bad_xml.xlsx", "the part xl/worksheets/sheet1.xml is damaged at line 3: </row> does not close"},
      {"bad_xml_far.xlsx", "the part xl/worksheets/sheet1.xml is damaged at line 5003"},
      {"bad_shared_index.xlsx", "cell B1 refers to the shared string '5'"},
      {"bad_number.xlsx", "cell C1 holds the malformed number '12,5'"},
      {"entity_bomb.xlsx", "the entity &bomba; is not known"},
      {"text_too_long.xlsx", "cell B2 holds a text longer than 32767 characters, the most a cell holds"},
      {"shared_too_long.xlsx", "the shared string 1 holds a text longer than 32767 characters"},
      {"rows_past_the_last.xlsx", "a row without a number comes after row 1048576, the last of a sheet"},
      {"deep.xlsx", "the part xl/worksheets/sheet1.xml is damaged at line 1: the elements nest deeper than 1000 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::expectRefused(fixture(c.file), c.reason);
  }
}

TEST_F(XlsxFixtures, ASheetPartThatInflatesFarPastTheFileIsRefusedUnread) {
  EXPECT_EQ(Workbook(fixture("inflates_far.xlsx")).text(1, 0), QStringLiteral("1"));
  const test::LowInflateFloor floor;
  test::expectRefused(fixture("inflates_far.xlsx"),
                      "the part xl/worksheets/sheet1.xml inflates to 3 MiB, more than 100 times the size of the whole "
                      "file, which no true sheet does");
}

TEST_F(XlsxFixtures, ASheetOfMoreCellsThanTheLimitIsRefused) {
  const QString path = fixture("structure.xlsx");
  try {
    readXlsx(path, 2);
    ADD_FAILURE() << "read past the limit";
  } catch (const WorkbookError& e) {
    EXPECT_EQ(e.message(),
              QStringLiteral("Cannot open workbook %1: the first sheet is too large to read (more than 2 cells)").arg(path));
  }
}

std::vector<std::string> printed;
void keepPrinted(const char* text) { printed.emplace_back(text); }

// libgsf's warning names what is wrong with a damaged part; it is kept for
// the reader's message, and the terminal and whatever handled messages
// before the read are left as they were.
TEST_F(XlsxFixtures, LibgsfsWordsNameADamagedPartAndStayInTheRead) {
  QFile source(fixture("structure.xlsx"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QByteArray bytes = source.readAll();
  const QByteArray part("xl/workbook.xml");
  qsizetype header = -1;
  for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0 && header < 0; at = bytes.indexOf("PK\x03\x04", at + 1))
    if (bytes.mid(at + 30, part.size()) == part) header = at;
  ASSERT_GE(header, 0);
  bytes[header + 3] = '\x05';  // the part's local header loses its signature
  const QString path = fixture("damaged_header.xlsx");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  out.write(bytes);
  out.close();

  printed.clear();
  const GPrintFunc before = g_set_printerr_handler(keepPrinted);
  testing::internal::CaptureStderr();
  QString message;
  try {
    readXlsx(path);
  } catch (const WorkbookError& e) {
    message = e.message();
  }
  g_log(nullptr, glib::kLevelWarning, "%s", "warned after the read");
  g_printerr("%s", "printed after the read");
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_set_printerr_handler(before), &keepPrinted);

  EXPECT_EQ(message,
            QStringLiteral("Cannot open workbook %1: the part xl/workbook.xml is damaged (Error incorrect zip header)").arg(path));
  EXPECT_EQ(printed, std::vector<std::string>{"printed after the read"});
  EXPECT_NE(terminal.find("warned after the read"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find("zip header"), std::string::npos) << terminal;
}

// Any cut or any changed byte of a package gives either cells or a refusal,
// never a crash or a hang.
TEST_F(XlsxFixtures, DamageAnywhereIsRefusedOrRead) {
  QFile source(fixture("structure.xlsx"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray good = source.readAll();
  const QString path = fixture("damaged_copy.xlsx");
  auto attempt = [&](const QByteArray& bytes) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    try {
      readXlsx(path);
    } catch (const WorkbookError& e) {
      EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
  };
  int refusedCuts = 0;
  for (qsizetype length = 0; length < good.size(); length += 41) {
    try {
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(good.left(length));
      out.close();
      readXlsx(path);
    } catch (const WorkbookError&) {
      ++refusedCuts;
    }
  }
  // Every cut loses the zip's directory at its end.
  EXPECT_EQ(refusedCuts, (good.size() + 40) / 41);
  for (qsizetype at = 0; at < good.size(); at += 13) {
    QByteArray bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    attempt(bytes);
  }
}

}  // namespace
}  // namespace conversor
