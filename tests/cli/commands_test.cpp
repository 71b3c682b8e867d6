// The command line's own commands: cells and init-db.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "db/Database.h"
#include "support/RunProgram.h"
#include "support/Workbooks.h"

using namespace conversor;

namespace {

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
  EXPECT_EQ(all.out, u"A1\t1234,5\nB1\ttwo\\r\\nlines\nA3\t  kept as it stands  \nK20\tfar\n"_qs);

  const auto range = test::runConversor({u"cells"_qs, workbook, u"A1:B3"_qs}, dir.path());
  EXPECT_EQ(range.out, u"A1\t1234,5\nB1\ttwo\\r\\nlines\nA3\t  kept as it stands  \n"_qs);
  const auto single = test::runConversor({u"cells"_qs, workbook, u"B1"_qs}, dir.path());
  EXPECT_EQ(single.out, u"B1\ttwo\\r\\nlines\n"_qs);
}

TEST(CellsCommand, RefusesWhatItCannotRead) {
  QTemporaryDir dir;
  QFile text(dir.filePath(u"notes.xls"_qs));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("this is not a workbook\n");
  text.close();
  for (const QString& path : {text.fileName(), dir.filePath(u"missing.xlsx"_qs)}) {
    const auto run = test::runConversor({u"cells"_qs, path}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << path.toStdString();
    EXPECT_TRUE(run.err.contains(path)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
  }
  const auto badRange = test::runConversor({u"cells"_qs, text.fileName(), u"1A"_qs}, dir.path());
  EXPECT_NE(badRange.exitCode, 0);
}

TEST(InitDbCommand, CreatesADatabaseTheRoutinesCanUseAndRefusesAnExistingFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"trial.fdb"_qs);
  const auto created = test::runConversor({u"init-db"_qs, path}, dir.path());
  ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
  {
    db::ConnectionSettings settings;
    settings.database = path;
    db::Connection connection(settings);
    auto& count = connection.statement(u"SELECT COUNT(*) AS N FROM IP_CAD_AREAS"_qs);
    count.open();
    EXPECT_EQ(count.integer(u"n"), 0);
    count.close();
    auto& generator = connection.statement(u"SELECT GEN_ID(GEN_AREAS, 1) AS G FROM RDB$DATABASE"_qs);
    generator.open();
    EXPECT_EQ(generator.integer(u"G"), 1);
    generator.close();
  }
  const auto again = test::runConversor({u"init-db"_qs, path}, dir.path());
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_FALSE(again.err.isEmpty());
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
  QTemporaryDir dir;
  EXPECT_EQ(test::runConversor({}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::runConversor({u"frobnicate"_qs}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::runConversor({u"run"_qs, u"--database"_qs}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::runConversor({u"run"_qs, u"--password"_qs, u"x"_qs}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::runConversor({u"run"_qs, u"--config"_qs, dir.filePath(u"none.ini"_qs)}, dir.path()).exitCode, 2);
  const auto help = test::runConversor({u"--help"_qs}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains(u"conversor run"_qs));
}

}  // namespace
