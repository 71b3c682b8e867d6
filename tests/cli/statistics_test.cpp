// conversor run says, before its first row, which indexes it reads by have
// statistics that no longer fit their tables, and recomputes them when the
// operator asks (--recompute-statistics, or RecomputeStatistics=1).

#include <gtest/gtest.h>

#include <QFile>

#include "support/RunProgram.h"
#include "support/TestDatabase.h"

using namespace conversor;
using namespace Qt::StringLiterals;

namespace {

// Fixture of a database whose index statistics are out of date: rows go in after the indexes exist
// and nothing recomputes them. Each test then runs the program as an operator would and judges it
// by its error output and by what the engine has stored.
class StatisticsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loop inserts COD_CNT 0 to 1199 in one statement; the names follow the number, so row 7
    // is CONTRIBUINTE 7.
    database_.exec(u"execute block as declare i integer = 0; begin while (i < 1200) do begin "
                   "insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) "
                   "values (1, :i, 'CONTRIBUINTE ' || :i); i = i + 1; end end"_s);
    database_.detach();
    QFile workbook(file(u"documents.csv"_s));
    ASSERT_TRUE(workbook.open(QIODevice::WriteOnly));
    // The one data row names a contributor that exists, so a run has exactly one row to update.
    // The file is flushed and closed when workbook goes out of scope, before any run reads it.
    workbook.write("DOCUMENTO;NOME\n12345678901;CONTRIBUINTE 7\n");
  }

  QString file(const QString& name) const { return database_.folder() + u'/' + name; }

  test::ProgramRun run(QStringList extra) {
    QStringList arguments = {u"run"_s, u"IncluiCPFCNPJCorvelo"_s, file(u"documents.csv"_s), u"--database"_s,
                             database_.path(), u"--no-run-log"_s};
    arguments << extra;
    test::ProgramRun done = test::runConversor(arguments, database_.folder());
    database_.detach();
    return done;
  }

  // The stored selectivity of the name index, as text. It stays 0 while the engine still has the
  // figure of the empty table, so "0" means not recomputed.
  QString statistics() {
    const QString value = database_.value(
        u"select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = 'IX_GR_CONTRIBUINTES_NOME'"_s);
    database_.detach();
    return value;
  }

  test::TestDatabase database_;
};

TEST_F(StatisticsRun, StaleIndexesAreSaidBeforeTheRowsAndRecomputedOnRequest) {
  const test::ProgramRun warned = run({});
  ASSERT_EQ(warned.exitCode, 0) << warned.err.toStdString();
  const QStringList lines = warned.err.split(u'\n');
  // Must stop the test when it fails, because the checks below index up to lines[7].
  ASSERT_GE(lines.size(), 8) << warned.err.toStdString();
  EXPECT_TRUE(lines[0].startsWith(u"The engine's statistics of these indexes were computed on far fewer rows"_s));
  EXPECT_EQ(lines[4], u"SET STATISTICS INDEX IX_GR_CONTRIBUINTES_NOME;"_s);
  EXPECT_EQ(lines[5], u"SET STATISTICS INDEX PK_GR_CONTRIBUINTES;"_s);
  // Said once, before the run's own summary.
  EXPECT_EQ(warned.err.count(u"SET STATISTICS INDEX IX_GR_CONTRIBUINTES_NOME;"_s), 1);
  EXPECT_TRUE(lines[7].startsWith(u"1 row: 1 updated"_s)) << warned.err.toStdString();
  // A plain run warns but changes no statistics.
  EXPECT_EQ(statistics(), u"0"_s);

  // A dry run leaves the database as it was, statistics too.
  const test::ProgramRun trial = run({u"--recompute-statistics"_s, u"--dry-run"_s});
  EXPECT_TRUE(trial.err.contains(u"SET STATISTICS INDEX IX_GR_CONTRIBUINTES_NOME;"_s)) << trial.err.toStdString();
  EXPECT_EQ(statistics(), u"0"_s);

  const test::ProgramRun recomputed = run({u"--recompute-statistics"_s});
  ASSERT_EQ(recomputed.exitCode, 0) << recomputed.err.toStdString();
  // The summary has to follow directly on the next line, which also shows that the warning is not
  // printed once the statistics are recomputed.
  EXPECT_TRUE(recomputed.err.startsWith(
      u"Recomputed the statistics of the indexes IX_GR_CONTRIBUINTES_NOME, PK_GR_CONTRIBUINTES.\n1 row: "_s))
      << recomputed.err.toStdString();
  EXPECT_NE(statistics(), u"0"_s);
  // The new figures were stored, so a later plain run has nothing to warn of and starts with its
  // summary.
  const test::ProgramRun after = run({});
  EXPECT_TRUE(after.err.startsWith(u"1 row: "_s)) << after.err.toStdString();
}

TEST_F(StatisticsRun, TheSettingRecomputesThemAsTheOptionDoes) {
  QFile settings(file(u"conversor.ini"_s));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[Conexao]\nRecomputeStatistics=1\n");
  // Closed by hand because settings is still in scope when the program starts; unflushed text
  // would not reach it.
  settings.close();
  const test::ProgramRun recomputed = run({u"--config"_s, file(u"conversor.ini"_s)});
  ASSERT_EQ(recomputed.exitCode, 0) << recomputed.err.toStdString();
  EXPECT_TRUE(recomputed.err.startsWith(u"Recomputed the statistics of the indexes "_s)) << recomputed.err.toStdString();
  EXPECT_NE(statistics(), u"0"_s);
}

}  // namespace
