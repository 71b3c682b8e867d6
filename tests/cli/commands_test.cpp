// The command line's own commands: cells and init-db.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "db/Database.h"
#include "support/RunProgram.h"
#include "support/Workbooks.h"

using namespace conversor;

namespace {

// The cells are written out of order, B1 before A1, so the sorted output cannot come from the
// order of writing. C2 holds an empty text and must not be listed.
TEST(CellsCommand, PrintsNonEmptyCellsRowsThenColumnsWithLineBreaksEscaped) {
  QTemporaryDir dir;
  const QString workbook = dir.filePath(u"cells.xls"_qs);
  test::writeWorkbook(workbook, {
                                    {u"B1"_qs, u"two\r\nlines"_qs},
                                    {u"A1"_qs, 1234.5},
                                    {u"C2"_qs, u""_qs},
                                    {u"A3"_qs, u"  kept as it stands  "_qs},
                                    {u"K20"_qs, u"far"_qs},
                                });
  const auto all = test::runConversor({u"cells"_qs, workbook}, dir.path());
  EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
  // Each line is address, tab, value. The number 1234.5 comes out with a decimal comma, the line
  // break in B1 as the four characters \r\n, and the spaces around A3's text are kept.
  EXPECT_EQ(all.out, u"A1\t1234,5\nB1\ttwo\\r\\nlines\nA3\t  kept as it stands  \nK20\tfar\n"_qs);

  // A range limits the listing on both axes: K20 drops out here, and only B1 is left when a single
  // cell is named.
  const auto range = test::runConversor({u"cells"_qs, workbook, u"A1:B3"_qs}, dir.path());
  EXPECT_EQ(range.out, u"A1\t1234,5\nB1\ttwo\\r\\nlines\nA3\t  kept as it stands  \n"_qs);
  const auto single = test::runConversor({u"cells"_qs, workbook, u"B1"_qs}, dir.path());
  EXPECT_EQ(single.out, u"B1\ttwo\\r\\nlines\n"_qs);
}

// More lines than one write carries: every line whole, in order, its text
// in UTF-8 as it stands.
TEST(CellsCommand, ALongListingComesWholeAndInOrder) {
  QTemporaryDir dir;
  const QString workbook = dir.filePath(u"long.xlsx"_qs);
  std::vector<test::FixtureCell> cells;
  QString expected;
  // 3000 rows of two cells make 6000 lines. The test for 7 comes first, so row 35, divisible by
  // both 7 and 5, takes the first text.
  for (int row = 1; row <= 3000; ++row) {
    // Every few rows a line break, in a text beyond Latin-1 and in one within.
    const QString text = row % 7 == 0 ? u"Ação nº %1\n𝄞 €"_qs.arg(row)
                         : row % 5 == 0 ? u"Ação\r\nnº %1"_qs.arg(row)
                                        : u"Ação nº %1 𝄞 €"_qs.arg(row);
    QString shown = text;
    // Repeats the program's escaping on the expected side: each real line break becomes a
    // backslash and a letter, so one cell stays one line.
    shown.replace(u"\r"_qs, u"\\r"_qs).replace(u"\n"_qs, u"\\n"_qs);
    cells.push_back({u"A%1"_qs.arg(row), text});
    cells.push_back({u"AB%1"_qs.arg(row), row * 0.5});
    // The first arg() fills both places of %1; the two-argument arg() then fills %2 and %3 in one
    // pass, so nothing inside the cell's text could be taken for a place marker. For row 1 the
    // second line is AB1, a tab and 0,5; for row 2 the value is 1, with no comma.
    expected += u"A%1\t%2\nAB%1\t%3\n"_qs.arg(row).arg(shown, QString::number(row * 0.5).replace(u'.', u','));
  }
  test::writeWorkbook(workbook, cells);
  const auto run = test::runConversor({u"cells"_qs, workbook}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Counted in UTF-8 bytes. It guards the fixture: were the rows cut down, the test would fail
  // here and not quietly stop covering a long listing.
  EXPECT_GT(run.out.toUtf8().size(), 96 * 1024);
  EXPECT_EQ(run.out, expected);
}

TEST(CellsCommand, RefusesWhatItCannotRead) {
  QTemporaryDir dir;
  // Text would read as delimited text; these bytes are neither a workbook nor text.
  QFile binary(dir.filePath(u"notes.xls"_qs));
  ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
  // The literal is split because \x7F would otherwise take the E as another hex digit. The length
  // is given because a plain C string would end at the first zero byte.
  binary.write(QByteArray("\x7F" "ELF\x02\x01\x01\x00\x00", 9));
  binary.close();
  // Unreadable content and a missing file end alike: exit code 1, the path in the error text and
  // nothing on standard output.
  for (const QString& path : {binary.fileName(), dir.filePath(u"missing.xlsx"_qs)}) {
    const auto run = test::runConversor({u"cells"_qs, path}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << path.toStdString();
    EXPECT_TRUE(run.err.contains(path)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
  }
}

TEST(CellsCommand, AMalformedRangeIsAUsageErrorWhateverTheWorkbook) {
  QTemporaryDir dir;
  const QString workbook = dir.filePath(u"cells.xls"_qs);
  test::writeWorkbook(workbook, {{u"A1"_qs, u"x"_qs}});
  // Among these, XFE1 lies one column past the last, XFD, and A1048577 one row past the last,
  // 1048576.
  for (const QString& range : {u"A1:B2:C3"_qs, u"1A"_qs, u"A0"_qs, u":"_qs, u"A1:"_qs, u"ZZZZZ1"_qs, u"XFE1"_qs,
                               u"A1048577"_qs, u"B"_qs, u""_qs, u"A1-B2"_qs}) {
    // The missing workbook alone would give exit code 1, as in the test above. Getting 2 for it as
    // well shows that the range is judged before the file is opened.
    for (const QString& path : {workbook, dir.filePath(u"missing.xls"_qs)}) {
      const auto run = test::runConversor({u"cells"_qs, path, range}, dir.path());
      EXPECT_EQ(run.exitCode, 2) << range.toStdString() << " " << run.err.toStdString();
      EXPECT_TRUE(run.err.startsWith(u"'%1' is not a range such as A1:K20 or B2\n"_qs.arg(range))) << run.err.toStdString();
      EXPECT_TRUE(run.out.isEmpty());
    }
  }
  // The widest range there is still reads.
  EXPECT_EQ(test::runConversor({u"cells"_qs, workbook, u"A1:XFD1048576"_qs}, dir.path()).out, u"A1\tx\n"_qs);
}

TEST(InitDbCommand, CreatesADatabaseTheRoutinesCanUseAndRefusesAnExistingFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"trial.fdb"_qs);
  const auto created = test::runConversor({u"init-db"_qs, path}, dir.path());
  ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
  // Its indexes are made empty: the operator learns how to recompute their
  // statistics once the tables are filled.
  EXPECT_TRUE(created.err.contains(u"SET STATISTICS INDEX name; for each index"_qs)) << created.err.toStdString();
  {
    // The block ends this connection before init-db is run again on the same file.
    db::ConnectionSettings settings;
    settings.database = path;
    db::Connection connection(settings);
    auto& count = connection.statement(u"SELECT COUNT(*) AS N FROM IP_CAD_AREAS"_qs);
    count.open();
    // The alias is N but is asked for as n: column names are found whatever their case.
    EXPECT_EQ(count.integer(u"n"), 0);
    count.close();
    auto& generator = connection.statement(u"SELECT GEN_ID(GEN_AREAS, 1) AS G FROM RDB$DATABASE"_qs);
    generator.open();
    // GEN_ID adds the step and returns the new value, so 1 means that the generator stood at 0.
    EXPECT_EQ(generator.integer(u"G"), 1);
    generator.close();
  }
  // An existing file is a failure of the command, exit code 1, and not a usage error, which would
  // be 2.
  const auto again = test::runConversor({u"init-db"_qs, path}, dir.path());
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_FALSE(again.err.isEmpty());
}

// Covers no command, an unknown command, an option without its value, a password given as an
// option and a settings file that does not exist.
TEST(CommandLine, UsageErrorsExitWithTwo) {
  QTemporaryDir dir;
  EXPECT_EQ(test::runConversor({}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::runConversor({u"frobnicate"_qs}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::runConversor({u"run"_qs, u"--database"_qs}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::runConversor({u"run"_qs, u"--password"_qs, u"x"_qs}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::runConversor({u"run"_qs, u"--config"_qs, dir.filePath(u"none.ini"_qs)}, dir.path()).exitCode, 2);
  // An option after init-db makes no database named after it.
  EXPECT_EQ(test::runConversor({u"init-db"_qs, u"--help"_qs}, dir.path()).exitCode, 2);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"--help"_qs)));
  // Help that was asked for is a success: exit code 0, with the text on standard output and not
  // among the errors.
  const auto help = test::runConversor({u"--help"_qs}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains(u"conversor run"_qs));
}

TEST(RunCommand, SettingsFileNotASettingsFileIsRefusedAndUnknownKeysAreWarned) {
  QTemporaryDir dir;
  const QString bytes = dir.filePath(u"bytes.ini"_qs);
  QFile file(bytes);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10));
  file.close();
  const auto refused = test::runConversor({u"run"_qs, u"--config"_qs, bytes}, dir.path());
  EXPECT_EQ(refused.exitCode, 2);
  // The whole error text is compared, so nothing else may be printed: the run stops at the
  // settings file.
  EXPECT_EQ(refused.err, u"Settings file %1 is not a text file: line 1 holds a control character\n"_qs.arg(bytes));

  // The warnings come before anything of the run, here its usage error.
  const QString odd = dir.filePath(u"odd.ini"_qs);
  QFile oddFile(odd);
  ASSERT_TRUE(oddFile.open(QIODevice::WriteOnly));
  oddFile.write("[Conexao]\nUserName=CONV\n");
  oddFile.close();
  const auto warned = test::runConversor({u"run"_qs, u"NaoExiste"_qs, u"--config"_qs, odd}, dir.path());
  EXPECT_EQ(warned.exitCode, 2);
  EXPECT_TRUE(warned.err.startsWith(
      u"Settings file %1: unknown key UserName in [Conexao] (line 2), ignored\nUnknown routine NaoExiste."_qs.arg(odd)))
      << warned.err.toStdString();
}

TEST(Build, ShippedSettingsLieBesideTheProgramAndLoadWithoutWarnings) {
  QTemporaryDir dir;
  // The example file is looked for in the program's own folder and must match the one in the
  // source tree byte for byte.
  const QString beside = QFileInfo(QStringLiteral(CONVERSOR_BINARY)).dir().filePath(u"conversor.example.ini"_qs);
  QFile built(beside);
  QFile source(QStringLiteral(CONVERSOR_SOURCE_DIR "/conversor.example.ini"));
  ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << beside.toStdString();
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  EXPECT_EQ(built.readAll(), source.readAll());

  const auto run = test::runConversor({u"run"_qs, u"NaoExiste"_qs, u"--config"_qs, beside}, dir.path());
  // Warnings about settings are printed first, as the test above shows. Error output that begins
  // with the unknown routine therefore means that the file loaded without any.
  EXPECT_TRUE(run.err.startsWith(u"Unknown routine NaoExiste."_qs)) << run.err.toStdString();
}

}  // namespace
