// A dry run goes on past failing rows: each is undone, listed with the text
// a real run would end with, reported failed, and the rows after it run on
// a database that holds nothing of it. What is not a row's fault still ends
// the run.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <set>

#include "db/BlockPart.h"
#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

const QString kCountTaxpayers = QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES");

// Row 5 reads a name as a number (a conversion error naming B5), row 17
// sets a name longer than its column (a database refusal), row 33 is
// refused by the routine itself. Each fails after the row's insert went in.
const std::set<int> kFailing = {5, 17, 33};

QString countSeen(db::Connection& db, const QString& sql) {
  db::Statement& select = db.statement(sql);
  select.openSingleRow();
  return select.textAt(0);
}

void insertTaxpayer(RunScope& run, const QString& key) {
  run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT) VALUES (1, ?)"), {key});
}

// Inserts a taxpayer for each row with a key and names it; the detail of
// each row is how many taxpayers the database held after it, as the run
// saw it. With windows, a row writes its insert as one part, which the
// frame folds into its window's block.
Routine simulatedRoutine(Transactions transactions, bool windows) {
  Routine routine;
  routine.name = "TestSimulated";
  routine.lastRow = 60;
  routine.transactions = transactions;
  routine.row = [windows](RunScope& run) {
    const QString key = run.cell(u"A");
    run.showKey(key);
    if (key.isEmpty()) return;
    QString name = run.cell(u"B");
    if (run.row() == 5) static_cast<void>(run.currencyCell(u"B"));
    if (run.row() == 17) name = QString(5000, u'x');
    if (run.row() == 33) throw Error(QStringLiteral("refused by the routine"));
    if (windows) {
      db::BlockPart part;
      part.input(QStringLiteral("KEY"), QStringLiteral("TYPE OF COLUMN GR_CONTRIBUINTES.COD_CNT"), key)
          .input(QStringLiteral("NAME"), QStringLiteral("TYPE OF COLUMN GR_CONTRIBUINTES.NOME_CNT"), name)
          .statements(QStringLiteral(
              "INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (1, :KEY, :NAME);\n"));
      run.write(std::move(part));
      run.addToCount();
      run.outcome(Outcome::Created);
      return;
    }
    insertTaxpayer(run, key);
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = ? WHERE COD_CNT = ?"), {name, key});
    run.addToCount();
    run.outcome(Outcome::Created, countSeen(run.db, kCountTaxpayers));
  };
  if (windows) {
    routine.rowWritesOnePart = true;
    routine.window.rows = 8;
  }
  return routine;
}

class DryRunRowsTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    workbook_ = database().folder() + QStringLiteral("/rows.xls");
    if (QFileInfo::exists(workbook_)) return;
    // Keys in rows 2..60 (row 10 left empty); column B holds a name.
    std::vector<test::FixtureCell> cells;
    for (int row = 2; row <= 60; ++row) {
      if (row == 10) continue;
      cells.push_back({QStringLiteral("A%1").arg(row), double(row)});
      cells.push_back({QStringLiteral("B%1").arg(row), QStringLiteral("Name %1").arg(row)});
    }
    test::writeWorkbook(workbook_, cells);
  }

  // The text a real run of the routine ends with at its first failing row.
  QString realRunError(const Routine& routine) {
    RecordingFrontEnd ui;
    db::Connection connection(database().settings());
    QString text;
    try {
      runRoutine(routine, workbook_, connection, ui);
      ADD_FAILURE() << "a real run stops at the first failing row";
    } catch (const RunError& e) {
      text = e.withPlace();
    }
    connection.detach();
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    return text;
  }

  QString workbook_;
};

TEST_F(DryRunRowsTest, ListsEveryFailingRowAndLeavesNothing) {
  struct Case {
    const char* name;
    Transactions transactions;
    bool windows;
  } const cases[] = {
      {"grouped", Transactions::Grouped, false},
      {"one transaction", Transactions::WholeRun, false},
      {"windows", Transactions::Grouped, true},
  };
  for (const Case& c : cases) {
    const Routine routine = simulatedRoutine(c.transactions, c.windows);
    const QString firstError = realRunError(routine);
    ASSERT_TRUE(firstError.endsWith(QStringLiteral(" (row 5, cell B5 of %1)").arg(workbook_))) << firstError.toStdString();

    RecordingFrontEnd ui;
    OutcomeReport report;
    RunOptions options;
    options.dryRun = true;
    options.report = &report;
    options.commitEveryRows = 7;
    options.windows = c.windows ? RowWindows::Always : RowWindows::Never;
    db::Connection connection(database().settings());
    const int count = runRoutine(routine, workbook_, connection, ui, options);
    EXPECT_FALSE(connection.inTransaction()) << c.name;
    connection.detach();

    EXPECT_EQ(database().value(kCountTaxpayers), u"0"_qs) << c.name;
    ASSERT_EQ(ui.listLines.size(), 3) << c.name << ui.listLines.join(u'\n').toStdString();
    EXPECT_EQ(ui.listLines[0], firstError) << c.name;
    // The engine refused a value: the line names the row, as a real run does, and no cell.
    EXPECT_TRUE(ui.listLines[1].endsWith(QStringLiteral(" (row 17 of %1)").arg(workbook_)))
        << c.name << ui.listLines[1].toStdString();
    EXPECT_EQ(ui.listLines[2], QStringLiteral("refused by the routine (row 33, cell B33 of %1)").arg(workbook_))
        << c.name;
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Quantidade %1").arg(count)}) << c.name;
    if (!c.windows) {
      EXPECT_EQ(count, 55) << c.name;  // 58 rows with a key, 3 failed
    }

    std::set<int> failed;
    for (const RowOutcome& row : report.rows())
      if (row.outcome == Outcome::Failed) failed.insert(row.row);
    EXPECT_EQ(failed, kFailing) << c.name;
    EXPECT_EQ(report.summary().count(Outcome::Failed), 3) << c.name;
    EXPECT_EQ(report.summary().rowsRead, 59) << c.name;
    EXPECT_FALSE(report.summary().failed) << c.name;
    EXPECT_EQ(report.rows()[3].detail, u"B5: 'Name 5' is not a valid floating point value"_qs) << c.name;
    // The last row saw the rows before it, without the failed ones' inserts.
    if (!c.windows) {
      EXPECT_EQ(report.rows().back().detail, u"55"_qs) << c.name;
    }
  }
}

TEST_F(DryRunRowsTest, EachItemOfAQueryIsAUnit) {
  for (int i = 1; i <= 20; ++i)
    database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT) VALUES (1, ?)"),
                    {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))});
  Routine routine;
  routine.name = "TestQuery";
  routine.source = RowSource::Query;
  routine.query = "SELECT * FROM GR_CONTRIBUINTES ORDER BY COD_CNT";
  routine.queryFields = {u"cod_cnt"_qs};
  routine.row = [](RunScope& run) {
    run.setRowKey(run.field(u"cod_cnt"));
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = 'VISTO' WHERE COD_CNT = ?"),
                   {run.field(u"COD_CNT")});
    if (run.row() == 4 || run.row() == 9)
      run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = ? WHERE COD_CNT = ?"),
                     {QString(5000, u'x'), run.field(u"COD_CNT")});
    run.outcome(Outcome::Updated,
                countSeen(run.db, QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'VISTO'")));
  };
  RecordingFrontEnd ui;
  OutcomeReport report;
  RunOptions options;
  options.dryRun = true;
  options.report = &report;
  db::Connection connection(database().settings());
  runRoutine(routine, {}, connection, ui, options);
  connection.detach();
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'VISTO'")),
            u"0"_qs);
  ASSERT_EQ(ui.listLines.size(), 2);
  EXPECT_TRUE(ui.listLines[0].endsWith(u" (item 4)"_qs)) << ui.listLines[0].toStdString();
  EXPECT_TRUE(ui.listLines[1].endsWith(u" (item 9)"_qs)) << ui.listLines[1].toStdString();
  EXPECT_EQ(report.summary().count(Outcome::Failed), 2);
  EXPECT_EQ(report.summary().count(Outcome::Updated), 18);
  EXPECT_EQ(report.rows()[3].key, u"004"_qs);
  // Item 20 saw the nineteen before it, less the two undone.
  EXPECT_EQ(report.rows().back().detail, u"18"_qs);
}

}  // namespace

namespace {

// A start step that fails, and a row whose attachment the server ends (its
// row is refused, and so would every row after it be): neither is a row's
// own fault, and the dry run ends there.
TEST_F(DryRunRowsTest, WhatIsNotARowsFaultStillEndsIt) {
  struct Case {
    const char* name;
    StepWork start;
    int attachmentEndsAt;
    int errorRow;
    qsizetype rowsListed;  // failed before the end
  } const cases[] = {
      {"start step", [](RunScope&) { throw Error(QStringLiteral("no start")); }, 0, 0, 0},
      {"attachment ended", nullptr, 7, 7, 1},
  };
  for (const Case& c : cases) {
    Routine routine = simulatedRoutine(Transactions::Grouped, false);
    routine.start = c.start;
    const StepWork row = routine.row;
    const int endsAt = c.attachmentEndsAt;
    routine.row = [row, endsAt](RunScope& run) {
      if (run.row() == endsAt)
        database().exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
      row(run);
    };
    RecordingFrontEnd ui;
    OutcomeReport report;
    RunOptions options;
    options.dryRun = true;
    options.report = &report;
    db::Connection connection(database().settings());
    try {
      runRoutine(routine, workbook_, connection, ui, options);
      ADD_FAILURE() << c.name << ": the dry run should end";
    } catch (const RunError& e) {
      EXPECT_EQ(e.row(), c.errorRow) << c.name << ": " << e.withPlace().toStdString();
    }
    EXPECT_EQ(ui.listLines.size(), c.rowsListed) << c.name << ": " << ui.listLines.join(u'\n').toStdString();
    EXPECT_TRUE(report.summary().failed) << c.name;
    database().detach();
    EXPECT_EQ(database().value(kCountTaxpayers), u"0"_qs) << c.name;
  }
}

}  // namespace
