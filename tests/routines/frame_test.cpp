// The run frame: the row loop, the skip rule, the closing message, and how a
// run that ends by an error leaves the database.

#include <gtest/gtest.h>

#include <set>

#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

class RunFrameTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    workbook_ = database().folder() + QStringLiteral("/rows.xls");
    // Keys in rows 2..60 (row 10 left empty); column B holds a name.
    std::vector<test::FixtureCell> cells;
    for (int row = 2; row <= 60; ++row) {
      if (row == 10) continue;
      cells.push_back({QStringLiteral("A%1").arg(row), double(row)});
      cells.push_back({QStringLiteral("B%1").arg(row), QStringLiteral("Name %1").arg(row)});
    }
    test::writeWorkbook(workbook_, cells);
  }

  // A routine that inserts a taxpayer for each row with a key, then sets
  // its name: the second statement of row `failingRow` is refused by the
  // engine (a name longer than the column).
  static Routine insertingRoutine(int lastRow, int failingRow, Transactions transactions) {
    Routine routine;
    routine.name = "TestInserting";
    routine.lastRow = lastRow;
    routine.transactions = transactions;
    routine.row = [failingRow](RunScope& run) {
      const QString key = run.cell(u"A");
      run.showKey(key);
      if (key.isEmpty()) return;
      run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT) VALUES (1, ?)"), {key});
      const QString name = run.row() == failingRow ? QString(5000, u'x') : run.cell(u"B");
      run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = ? WHERE COD_CNT = ?"), {name, key});
      run.addToCount();
    };
    return routine;
  }

  QString workbook_;
};

TEST_F(RunFrameTest, WalksEveryRowUpToTheLastSkippingEmptyKeys) {
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  const int count = runRoutine(insertingRoutine(80, 0, Transactions::Grouped), workbook_, connection, ui);
  EXPECT_FALSE(connection.inTransaction());
  connection.detach();

  ASSERT_EQ(ui.rowsShown.size(), 79);  // rows 2..80, past the data at 60
  EXPECT_EQ(ui.rowsShown.front(), u"2"_qs);
  EXPECT_EQ(ui.labels[Label::Label1], u"80"_qs);
  EXPECT_EQ(count, 58);  // 59 rows with data, row 10 skipped
  EXPECT_EQ(ui.messages, QStringList{u"Quantidade 58"_qs});
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES")), u"58"_qs);
  EXPECT_EQ(database().value(QStringLiteral("SELECT NOME_CNT FROM GR_CONTRIBUINTES WHERE COD_CNT = '60'")),
            u"Name 60"_qs);
}

TEST_F(RunFrameTest, GroupedRunKeepsTheRowsBeforeAFailingRowAndNothingOfIt) {
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  RunOptions options;
  options.commitEveryRows = 7;  // several group commits before the failure
  try {
    runRoutine(insertingRoutine(99, 57, Transactions::Grouped), workbook_, connection, ui, options);
    FAIL() << "the run should end by an error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.row(), 57);
    EXPECT_EQ(e.workbookPath(), workbook_);
    EXPECT_TRUE(e.withPlace().contains(u"row 57"_qs)) << e.withPlace().toStdString();
    EXPECT_FALSE(e.message().isEmpty());
  }
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_TRUE(ui.messages.isEmpty());  // no closing message
  EXPECT_EQ(ui.labels[Label::Label1], u"57"_qs);

  // A second connection sees rows 2..56 (row 10 was empty) and nothing of 57.
  const auto rows = database().rows(QStringLiteral("SELECT COD_CNT FROM GR_CONTRIBUINTES"));
  EXPECT_EQ(rows.size(), 54u);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_CNT = '57'")), u"0"_qs);
  EXPECT_EQ(database().value(QStringLiteral("SELECT NOME_CNT FROM GR_CONTRIBUINTES WHERE COD_CNT = '56'")),
            u"Name 56"_qs);
}

TEST_F(RunFrameTest, WholeRunTransactionLeavesNothingAfterAnError) {
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  EXPECT_THROW(runRoutine(insertingRoutine(99, 57, Transactions::WholeRun), workbook_, connection, ui), RunError);
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES")), u"0"_qs);

  // The same connection runs again and commits at the end.
  EXPECT_EQ(runRoutine(insertingRoutine(20, 0, Transactions::WholeRun), workbook_, connection, ui), 18);
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES")), u"18"_qs);
}

TEST_F(RunFrameTest, GoingOnAfterARefusedRowUndoesOnlyThatRow) {
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  Routine routine = insertingRoutine(30, 12, Transactions::Grouped);
  routine.goOnAfterRowError = true;
  // The refused row counts nothing: its work stopped at the failing update.
  EXPECT_EQ(runRoutine(routine, workbook_, connection, ui), 27);
  EXPECT_EQ(ui.messages, QStringList{u"Quantidade 27"_qs});
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_CNT = '12'")), u"0"_qs);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES")), u"27"_qs);
}

TEST_F(RunFrameTest, AWorkbookThatCannotBeOpenedEndsTheRunBeforeAnyStatement) {
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  const QString missing = database().folder() + QStringLiteral("/missing.xls");
  try {
    runRoutine(insertingRoutine(20, 0, Transactions::Grouped), missing, connection, ui);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.row(), 0);
    EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
  }
  EXPECT_FALSE(connection.attached());
  EXPECT_TRUE(ui.rowsShown.isEmpty());
}

TEST(Roster, NamesEachRoutineOnceWithADescription) {
  std::set<std::string_view> names;
  for (const Routine& routine : allRoutines()) {
    EXPECT_TRUE(names.insert(routine.name).second) << routine.name;
    EXPECT_FALSE(routine.description.empty()) << routine.name;
    EXPECT_EQ(routine.readsWorkbook, bool(routine.row)) << routine.name;
    EXPECT_EQ(!routine.readsWorkbook, bool(routine.whole)) << routine.name;
    if (routine.readsWorkbook) EXPECT_GE(routine.lastRow, routine.firstRow) << routine.name;
  }
  EXPECT_NE(findRoutine(u"IncluiCPFCNPJCorvelo1"), nullptr);
  EXPECT_EQ(findRoutine(u"NoSuchRoutine"), nullptr);
}

}  // namespace
