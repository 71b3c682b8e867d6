// The taxpayer document import, end to end through the command line on real
// workbooks and a real database.

#include <gtest/gtest.h>

#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;

namespace {

// Both routines are tried on the same seeded taxpayers. Each test writes a workbook, runs the
// program as a separate process and then reads the documents back from the table, so the checks
// cover what was committed and not what was printed.
class TaxpayerImportTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    // Codes follow the position in this list, from 1 to 7, and the tests rely on it: the two
    // Brunos are 2 and 3, the empty name is 5, Dora is 6 and Élio is 7. Inserting a name in the
    // middle shifts the expected codes below.
    const char* names[] = {"Ana", "Bruno", "Bruno", "Carla", "", "Dora", "Élio"};
    int code = 1;
    for (const char* name : names)
      database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (1, ?, ?)"),
                      {QString::number(code++), QString::fromUtf8(name)});
    // A taxpayer of another company with a listed name stays untouched.
    database().exec(
        QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (2, '99', 'Ana')"));
  }

  // The same docs.xls path is used at each call, and the run's folder is the database's own.
  test::ProgramRun run(const QString& routine, const std::vector<test::FixtureCell>& cells) {
    const QString workbook = database().folder() + QStringLiteral("/docs.xls");
    test::writeWorkbook(workbook, cells);
    database().detach();  // one process at a time opens the file
    return test::runConversor({u"run"_qs, routine, workbook, u"--database"_qs, database().path()},
                              database().folder());
  }

  // The lookup is by code alone, without the company, so a code must stay unique across companies;
  // that is why the other company's Ana has 99. The seed leaves CNPJ_CNT out, and a taxpayer the
  // run never reached compares equal to an empty string.
  QString documentOf(const QString& code) {
    return database().value(QStringLiteral("SELECT CNPJ_CNT FROM GR_CONTRIBUINTES WHERE COD_CNT = ?"), {code});
  }
};

TEST_F(TaxpayerImportTest, CompanyNumbersFourteenWideNameInC) {
  const auto result = run(u"IncluiCPFCNPJCorvelo1"_qs,
                          {
                              {u"A2"_qs, 12345678000195.0}, {u"C2"_qs, u"Ana"_qs},
                              {u"A3"_qs, 191.0}, {u"C3"_qs, u"Bruno"_qs},                      // padded
                              {u"A4"_qs, u"04.252.011/0001-10"_qs}, {u"C4"_qs, u" Carla "_qs}, // cut, trimmed name
                              {u"A5"_qs, u"   "_qs}, {u"C5"_qs, u"Dora"_qs},                    // empty A: skipped
                              {u"A6"_qs, u"77"_qs},                                            // empty name
                              {u"A7"_qs, u"11111111111111"_qs}, {u"C7"_qs, u"Nobody"_qs},
                              {u"A8"_qs, u"12"_qs}, {u"C8"_qs, u"Élio"_qs},
                              {u"A9"_qs, u"13"_qs}, {u"C9"_qs, u"Élio"_qs},                     // later row overwrites
                              {u"A100"_qs, u"999"_qs}, {u"C100"_qs, u"Dora"_qs},                // past row 99
                          });
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  // The printed quantity is 0 although documents were written, so the output cannot tell whether
  // the import worked.
  EXPECT_EQ(result.out, u"Quantidade 0\n"_qs);
  EXPECT_EQ(documentOf(u"1"_qs), u"12345678000195"_qs);
  // 191 has three digits and gets eleven zeros in front to reach fourteen.
  EXPECT_EQ(documentOf(u"2"_qs), u"00000000000191"_qs);
  EXPECT_EQ(documentOf(u"3"_qs), u"00000000000191"_qs);  // two taxpayers, one name
  // Punctuation is kept and counts towards the width: the first fourteen characters of
  // 04.252.011/0001-10 end inside the 0001.
  EXPECT_EQ(documentOf(u"4"_qs), u"04.252.011/000"_qs);
  EXPECT_EQ(documentOf(u"5"_qs), u"00000000000077"_qs);  // the taxpayer whose name is empty
  EXPECT_EQ(documentOf(u"6"_qs), u""_qs);                // skipped row and row 100 never read
  EXPECT_EQ(documentOf(u"7"_qs), u"00000000000013"_qs);
  EXPECT_EQ(documentOf(u"99"_qs), u""_qs);               // another company
}

// The width is eleven here: the number 1234567890 gains one zero, and 123.456.789-09 loses its
// last three characters. Rows 1500 and 1523 lie on either side of the last row read.
TEST_F(TaxpayerImportTest, IndividualNumbersElevenWideNameInB) {
  const auto result = run(u"IncluiCPFCNPJCorvelo"_qs,
                          {
                              {u"A2"_qs, 1234567890.0}, {u"B2"_qs, u"Ana"_qs},
                              {u"A3"_qs, u"123.456.789-09"_qs}, {u"B3"_qs, u"Bruno"_qs},
                              {u"A1500"_qs, u"52998224725"_qs}, {u"B1500"_qs, u"Carla"_qs},
                              {u"A1523"_qs, u"1"_qs}, {u"B1523"_qs, u"Dora"_qs},  // past row 1522
                          });
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(result.out, u"Quantidade 0\n"_qs);
  EXPECT_EQ(documentOf(u"1"_qs), u"01234567890"_qs);
  EXPECT_EQ(documentOf(u"2"_qs), u"123.456.789"_qs);
  EXPECT_EQ(documentOf(u"4"_qs), u"52998224725"_qs);
  EXPECT_EQ(documentOf(u"6"_qs), u""_qs);
}

TEST_F(TaxpayerImportTest, CommandLineErrorsAndExitStatus) {
  database().detach();
  const QString folder = database().folder();
  const auto missing = test::runConversor(
      {u"run"_qs, u"IncluiCPFCNPJCorvelo1"_qs, folder + u"/none.xls"_qs, u"--database"_qs, database().path()}, folder);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains(folder + u"/none.xls"_qs)) << missing.err.toStdString();
  EXPECT_TRUE(missing.out.isEmpty());

  // An unknown routine gives status 2, not the 1 of a run that failed, and the error names the
  // routines that exist.
  const auto unknown = test::runConversor({u"run"_qs, u"NoSuchRoutine"_qs}, folder);
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(unknown.err.contains(u"IncluiCPFCNPJCorvelo1"_qs)) << unknown.err.toStdString();

  const auto list = test::runConversor({u"list"_qs}, folder);
  EXPECT_EQ(list.exitCode, 0);
  // The name must be followed by a tab or a blank, since IncluiCPFCNPJCorvelo is also the
  // beginning of IncluiCPFCNPJCorvelo1 and would be found there even if its own line were absent.
  EXPECT_TRUE(list.out.contains(u"IncluiCPFCNPJCorvelo\t"_qs) || list.out.contains(u"IncluiCPFCNPJCorvelo "_qs));

  const auto badDatabase = test::runConversor(
      {u"run"_qs, u"IncluiCPFCNPJCorvelo1"_qs, folder + u"/docs.xls"_qs, u"--database"_qs, folder + u"/no.fdb"_qs},
      folder);
  EXPECT_EQ(badDatabase.exitCode, 1);
  EXPECT_FALSE(badDatabase.err.isEmpty());
}

}  // namespace
