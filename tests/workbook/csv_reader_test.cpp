// The delimited-text reader on files written here: each encoding, each
// separator, RFC 4180 quoting, ragged rows and empty lines, and texts kept
// exactly as written; text that is not text, or a quote never closed, is
// refused.

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "ReaderTestSupport.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

using test::cellTexts;
using test::openError;

class CsvReader : public ::testing::Test {
 protected:
  // Writes into the test's own temporary folder, which is removed with the fixture.
  QString write(const QString& name, const QByteArray& bytes) { return test::writeFile(dir_.filePath(name), bytes); }

  QTemporaryDir dir_;
};

QByteArray windows1252(const char16_t* text) {
  QStringEncoder encoder("windows-1252");
  if (!encoder.isValid()) return QString::fromUtf16(text).toLatin1();  // the texts below are Latin-1 too
  return encoder.encode(QString::fromUtf16(text));
}

// Writes the mark FF FE, then each unit low byte first, so "N" becomes 4E 00. The loop stops at
// the first zero unit, so a text cannot contain one.
QByteArray utf16le(const char16_t* text) {
  QByteArray bytes("\xFF\xFE", 2);
  for (const char16_t* p = text; *p; ++p) {
    bytes.append(static_cast<char>(*p & 0xFF));
    bytes.append(static_cast<char>(*p >> 8));
  }
  return bytes;
}

TEST_F(CsvReader, EncodingsSeparatorsAndQuotingGiveTheFieldsAsWritten) {
  using Cells = std::map<std::string, std::string>;
  // `expected` lists only the non-empty cells, because cellTexts leaves the others out; a field
  // missing here must therefore read as empty. In the quoting case the last line starts with an
  // empty quoted field, so there is no A3, and its four quotes in a row stand for one. In the
  // ragged case the empty third line still takes up a row, which puts 1,2,3,4 in row 4, and the
  // lone CR after it starts row 5.
  const struct {
    const char* name;
    QByteArray bytes;
    Cells expected;
  } cases[] = {
      {"utf8 with a byte order mark, semicolons, CRLF",
       QByteArray("\xEF\xBB\xBF") + "INSCRICAO;NOME;AREA\r\n000123;José;120,5\r\n",
       {{"A1", "INSCRICAO"}, {"B1", "NOME"}, {"C1", "AREA"}, {"A2", "000123"}, {"B2", "José"}, {"C2", "120,5"}}},
      {"utf8 without a mark, commas, a 14-digit number and a date kept whole",
       QByteArray("cnpj,data,valor\n12345678000195,01/02/2024,1E3\n"),
       {{"A1", "cnpj"}, {"B1", "data"}, {"C1", "valor"}, {"A2", "12345678000195"}, {"B2", "01/02/2024"}, {"C2", "1E3"}}},
      {"windows-1252, tabs", windows1252(u"Código\tSituação\n0042\tSão João\n"),
       {{"A1", "Código"}, {"B1", "Situação"}, {"A2", "0042"}, {"B2", "São João"}}},
      {"windows-1252 bytes that are not UTF-8 (the euro sign, 0x80)", windows1252(u"valor;moeda\n10;€\n"),
       {{"A1", "valor"}, {"B1", "moeda"}, {"A2", "10"}, {"B2", "€"}}},
      {"utf-16 with a byte order mark, tabs", utf16le(u"Nome\tCPF\r\nAna\t01234567890\r\n"),
       {{"A1", "Nome"}, {"B1", "CPF"}, {"A2", "Ana"}, {"B2", "01234567890"}}},
      {"quotes: doubled quotes, separators and line breaks inside, blanks kept",
       QByteArray("a;b;c\r\n\"Padaria \"\"Pão\"\"; Ltda\";\"linha 1\r\nlinha 2\";  45,25 \r\n\"\";x;\"\"\"\"\r\n"),
       {{"A1", "a"},
        {"B1", "b"},
        {"C1", "c"},
        {"A2", "Padaria \"Pão\"; Ltda"},
        {"B2", "linha 1\r\nlinha 2"},
        {"C2", "  45,25 "},
        {"B3", "x"},
        {"C3", "\""}}},
      {"commas in the fields of a semicolon file: the separator splits every line alike",
       QByteArray("nome;area;valor\nLote 1,2;1,5;2,75\nLote 3;10,25;4\n"),
       {{"A1", "nome"}, {"B1", "area"}, {"C1", "valor"}, {"A2", "Lote 1,2"}, {"B2", "1,5"}, {"C2", "2,75"},
        {"A3", "Lote 3"}, {"B3", "10,25"}, {"C3", "4"}}},
      {"a ragged row, an empty line in the middle, empty lines at the end, a lone CR",
       QByteArray("a,b,c\n1\n\n1,2,3,4\r2,,x\n\n\n"),
       {{"A1", "a"}, {"B1", "b"}, {"C1", "c"}, {"A2", "1"}, {"A4", "1"}, {"B4", "2"}, {"C4", "3"}, {"D4", "4"},
        {"A5", "2"}, {"C5", "x"}}},
      {"text after a closing quote, a quote inside an unquoted field",
       QByteArray("\"12\" pol,5\" e meio\n"), {{"A1", "12 pol"}, {"B1", "5\" e meio"}}},
      {"one column: no separator at all, a DOS end-of-file mark",
       QByteArray("Relatório\n0001\n0002\x1A"), {{"A1", "Relatório"}, {"A2", "0001"}, {"A3", "0002"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = write(QStringLiteral("case%1.csv").arg(++n), c.bytes);
    const Workbook workbook(path);
    // Comparing whole maps also catches cells that should not be there, such as an extra column
    // made by splitting at the wrong separator.
    EXPECT_EQ(cellTexts(workbook), c.expected);
  }
}

TEST_F(CsvReader, AnyNameReadsByContent) {
  // The name ends in .txt, so the separator and the rows have to come from the bytes and not from
  // the extension.
  const QString path = write(QStringLiteral("export.txt"), "COD;NOME\n7;Rua A\n");
  EXPECT_EQ(Workbook(path).text(QStringLiteral("B2")), QStringLiteral("Rua A"));
}

TEST_F(CsvReader, BinaryBytesAndAnUnclosedQuoteAreRefused) {
  // Characters are counted from 1 over the whole file, line breaks included: in nul.csv "a;b", the
  // line break and "1;" are six, so the zero byte is character 7. The byte arrays with zeros need
  // their explicit lengths, or they would end at the first zero. A 0x1A is refused here in the
  // middle of the bytes, though one at the very end of a text is accepted above. An unclosed quote
  // is reported by the line where it opens, not where the file ends.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"image.csv", QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR", 16),
       "not a workbook of a kind that can be read (.xls, .xlsx, .ods) nor a text file (.csv): it holds the control "
       "character 0x1a at character 7"},
      {"nul.csv", QByteArray("a;b\n1;\x00\n", 7),
       "not a workbook of a kind that can be read (.xls, .xlsx, .ods) nor a text file (.csv): it holds the control "
       "character 0x00 at character 7"},
      {"quote.csv", QByteArray("a;b\n1;\"sem fim\n2;3\n"), "the quoted field that starts on line 2 is never closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = write(QString::fromLatin1(c.name), c.bytes);
    EXPECT_EQ(openError(path), QStringLiteral("Cannot open workbook %1: %2").arg(path, QString::fromUtf8(c.reason)));
  }
}

TEST_F(CsvReader, AFileOfMoreCellsThanTheLimitIsRefused) {
  // Two rows of three fields make 6 cells. The limit is inclusive: 6 still reads and 5 is refused.
  const QString path = write(QStringLiteral("big.csv"), "1;2;3\n4;5;6\n");
  EXPECT_EQ(readCsv(path, 6).lastRow(), 2);
  try {
    readCsv(path, 5);
    FAIL() << "read past the limit";
  } catch (const WorkbookError& e) {
    // The message names the limit that was passed in, not the number of cells in the file.
    EXPECT_TRUE(e.message().contains(QStringLiteral("more than 5 cells"))) << e.message().toStdString();
  }
}

}  // namespace
}  // namespace conversor
