// The run frame: the row sources, the start step, per-run state, the skip
// mark, the commits, the closing text, and how a run that ends by an error
// leaves the database.

#include <gtest/gtest.h>

#include <set>

#include "routines/Outcome.h"
#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

const QString kCountTaxpayers = QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES");

class RunFrameTest : public test::DatabaseTest {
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

  static void seedTaxpayers(int count) {
    for (int i = 1; i <= count; ++i)
      database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT) VALUES (1, ?)"),
                      {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))});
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
  EXPECT_EQ(database().value(kCountTaxpayers), u"58"_qs);
  EXPECT_EQ(database().value(QStringLiteral("SELECT NOME_CNT FROM GR_CONTRIBUINTES WHERE COD_CNT = '60'")),
            u"Name 60"_qs);
}

TEST_F(RunFrameTest, AFirstRowOtherThanTwoStartsThere) {
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  Routine routine = insertingRoutine(5, 0, Transactions::Grouped);
  routine.firstRow = 3;
  EXPECT_EQ(runRoutine(routine, workbook_, connection, ui), 3);
  connection.detach();
  EXPECT_EQ(ui.rowsShown, QStringList({u"3"_qs, u"4"_qs, u"5"_qs}));
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_CNT = '2'")), u"0"_qs);
}

// Another connection looks at the database while the run waits at row 40,
// before that row's work: what it sees is what the run has committed.
TEST_F(RunFrameTest, OthersSeeTheCommittedGroupsOfAGroupedRunAndNothingOfAWholeRunBeforeItsEnd) {
  struct Case {
    Transactions transactions;
    int commitEveryRows;
    int commitEveryMs;
    QString seenAtRow40;
  } const cases[] = {
      // Rows 2..39 walked: 35 of them committed in five groups of seven
      // (2..36, row 10 empty); rows 37..39 wait for the next group.
      {Transactions::Grouped, 7, 3600 * 1000, u"34"_qs},
      // A whole run keeps to itself whatever the group settings say.
      {Transactions::WholeRun, 1, 0, u"0"_qs},
  };
  for (const Case& c : cases) {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    RecordingFrontEnd ui;
    QString seenAtRow40;
    ui.onLabel = [&seenAtRow40](Label label, const QString& text) {
      if (label == Label::Label1 && text == u"40") seenAtRow40 = database().value(kCountTaxpayers);
    };
    db::Connection connection(database().settings());
    RunOptions options;
    options.commitEveryRows = c.commitEveryRows;
    options.commitEveryMs = c.commitEveryMs;
    EXPECT_EQ(runRoutine(insertingRoutine(60, 0, c.transactions), workbook_, connection, ui, options), 58);
    EXPECT_EQ(seenAtRow40, c.seenAtRow40);
    EXPECT_EQ(database().value(kCountTaxpayers), u"58"_qs);
  }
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
    // The engine refused a value it was given, not a cell: the last cell
    // the row read (A57) may not be the one, so none is named.
    EXPECT_EQ(e.cell(), QString());
    EXPECT_EQ(e.workbookPath(), workbook_);
    EXPECT_TRUE(e.withPlace().endsWith(QStringLiteral(" (row 57 of %1)").arg(workbook_))) << e.withPlace().toStdString();
    EXPECT_TRUE(e.rowsBeforeKept());
    EXPECT_FALSE(e.message().isEmpty());
  }
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_TRUE(ui.messages.isEmpty());  // no closing message
  EXPECT_EQ(ui.labels[Label::Label1], u"57"_qs);

  // A second connection sees rows 2..56 (row 10 was empty) and nothing of 57.
  EXPECT_EQ(database().value(kCountTaxpayers), u"54"_qs);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_CNT = '57'")), u"0"_qs);
  EXPECT_EQ(database().value(QStringLiteral("SELECT NOME_CNT FROM GR_CONTRIBUINTES WHERE COD_CNT = '56'")),
            u"Name 56"_qs);
}

// A routine whose rows write one statement each runs them without
// savepoints. A row refused by the engine leaves nothing, as before; a row
// that fails after its write went through cannot be undone, so the rows
// since the last commit go with it rather than keep half of that row.
TEST_F(RunFrameTest, RowsOfOneWriteNeedNoSavepoint) {
  const auto oneWriteRoutine = [](int refusedRow, int failingAfterWriteRow) {
    Routine routine;
    routine.name = "TestOneWrite";
    routine.lastRow = 30;
    routine.rowWritesOnePart = true;
    routine.row = [=](RunScope& run) {
      const QString key = run.cell(u"A");
      if (key.isEmpty()) return;
      run.db.statement(kCountTaxpayers).openSingleRow();  // a read first
      run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (1, ?, ?)"),
                     {key, run.row() == refusedRow ? QString(5000, u'x') : run.cell(u"B")});
      if (run.row() == failingAfterWriteRow) throw Error(QStringLiteral("after the write"));
    };
    return routine;
  };
  RunOptions options;
  options.commitEveryRows = 7;
  options.commitEveryMs = 3600 * 1000;  // groups by rows alone, however slow the machine
  OutcomeReport report;
  options.report = &report;
  const struct {
    int refusedRow, failingRow;
    QString kept;
  } cases[] = {
      {20, 0, u"17"_qs},  // rows 2..19 less the empty row 10
      {0, 20, u"13"_qs},  // rows 2..15 less row 10: committed after rows 8 and 15
      {0, 6, u"0"_qs},    // in the first group: nothing was committed yet
  };
  for (const auto& c : cases) {
    SetUp();
    RecordingFrontEnd ui;
    db::Connection connection(database().settings());
    EXPECT_THROW(runRoutine(oneWriteRoutine(c.refusedRow, c.failingRow), workbook_, connection, ui, options), RunError);
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(database().value(kCountTaxpayers), c.kept);
    // The summary says what the database holds.
    EXPECT_TRUE(report.summary().failed);
    EXPECT_EQ(report.summary().nothingKept, c.kept == u"0") << "failing row " << c.failingRow;
  }
}

TEST_F(RunFrameTest, WholeRunTransactionLeavesNothingAfterAnError) {
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  EXPECT_THROW(runRoutine(insertingRoutine(99, 57, Transactions::WholeRun), workbook_, connection, ui), RunError);
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_EQ(database().value(kCountTaxpayers), u"0"_qs);

  // The same connection runs again and commits at the end.
  EXPECT_EQ(runRoutine(insertingRoutine(20, 0, Transactions::WholeRun), workbook_, connection, ui), 18);
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_EQ(database().value(kCountTaxpayers), u"18"_qs);
}

TEST_F(RunFrameTest, ACellThatIsNotANumberIsNamedInTheError) {
  Routine routine;
  routine.name = "TestNumber";
  routine.lastRow = 20;
  routine.row = [](RunScope& run) {
    if (run.row() == 12) run.currencyCell(u"B");
    run.addToCount();
  };
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  try {
    runRoutine(routine, workbook_, connection, ui);
    FAIL() << "the run should end by an error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.withPlace(), QStringLiteral("'Name 12' is not a valid floating point value (row 12, cell B12 of %1)")
                                 .arg(workbook_));
  }
}

// Where the row says so, a refused statement skips the row; nothing else does.
TEST_F(RunFrameTest, TheSkipMarkGoesOnOnlyAfterADatabaseRefusalPastIt) {
  enum class Failure { Database, Conversion };
  struct Case {
    const char* name;
    int markedRow;  // 0: every row; -1: none
    Failure failure;
    bool goesOn;
  } const cases[] = {
      {"refused after the mark", 0, Failure::Database, true},
      {"refused with no mark", -1, Failure::Database, false},
      {"refused after a mark of the row before", 11, Failure::Database, false},
      {"not a number after the mark", 0, Failure::Conversion, false},
  };
  for (const Case& c : cases) {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    Routine routine = insertingRoutine(30, 0, Transactions::Grouped);
    routine.row = [c](RunScope& run) {
      const QString key = run.cell(u"A");
      if (key.isEmpty()) return;
      run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT) VALUES (1, ?)"), {key});
      if (c.markedRow == 0 || c.markedRow == run.row()) run.skipRowOnDatabaseErrorFromHere();
      if (run.row() == 12 && c.failure == Failure::Database)
        run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = ? WHERE COD_CNT = ?"),
                       {QString(5000, u'x'), key});
      if (run.row() == 12 && c.failure == Failure::Conversion) run.currencyCell(u"B");
      run.addToCount();
    };
    RecordingFrontEnd ui;
    db::Connection connection(database().settings());
    int count = -1;
    try {
      count = runRoutine(routine, workbook_, connection, ui);
    } catch (const RunError& e) {
      EXPECT_EQ(e.row(), 12) << c.name;
    }
    EXPECT_FALSE(connection.inTransaction()) << c.name;
    connection.detach();
    // Row 12 leaves nothing of itself either way.
    EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_CNT = '12'")), u"0"_qs)
        << c.name;
    if (c.goesOn) {
      EXPECT_EQ(count, 27) << c.name;  // rows 2..30 but the empty 10 and the refused 12
      EXPECT_EQ(database().value(kCountTaxpayers), u"27"_qs) << c.name;
      ASSERT_EQ(ui.listLines.size(), 1) << c.name;
      EXPECT_TRUE(ui.listLines[0].startsWith(u"Linha 12 ignorada: "_qs)) << ui.listLines[0].toStdString();
      EXPECT_FALSE(ui.listLines[0].contains(u'\n')) << "one line, however many the engine's text has";
    } else {
      EXPECT_EQ(count, -1) << c.name;
      EXPECT_EQ(database().value(kCountTaxpayers), u"9"_qs) << c.name;  // rows 2..11 but 10
      EXPECT_TRUE(ui.listLines.isEmpty()) << c.name;
    }
  }
}

TEST_F(RunFrameTest, TheStartStepRunsOnceBeforeTheRowsAndStaysInForce) {
  seedTaxpayers(3);
  Routine routine = insertingRoutine(99, 57, Transactions::Grouped);
  int rowsBeforeStart = -1;
  routine.start = [&rowsBeforeStart](RunScope& run) {
    rowsBeforeStart = run.row();
    run.db.execute(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
  };
  RecordingFrontEnd ui;
  QString seenAtRow2;
  ui.onLabel = [&seenAtRow2](Label label, const QString& text) {
    if (label == Label::Label1 && text == u"2") seenAtRow2 = database().value(kCountTaxpayers);
  };
  db::Connection connection(database().settings());
  EXPECT_THROW(runRoutine(routine, workbook_, connection, ui), RunError);
  EXPECT_EQ(rowsBeforeStart, 0);
  EXPECT_EQ(seenAtRow2, u"0"_qs) << "the start step is committed before the first row";
  // The seeded taxpayers are gone, the rows before the failing one are in.
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_CNT LIKE '00_'")),
            u"0"_qs);
  EXPECT_EQ(database().value(kCountTaxpayers), u"54"_qs);
}

TEST_F(RunFrameTest, AFailingStartStepEndsTheRunBeforeAnyRowAndLeavesNothing) {
  seedTaxpayers(3);
  Routine routine = insertingRoutine(20, 0, Transactions::Grouped);
  routine.start = [](RunScope& run) {
    run.db.execute(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT) VALUES (1, ?)"),
                   {QString(5000, u'x')});
  };
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  try {
    runRoutine(routine, workbook_, connection, ui);
    FAIL() << "the run should end by an error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.row(), 0);
    EXPECT_EQ(e.withPlace(), e.message());
  }
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_TRUE(ui.rowsShown.isEmpty());
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_EQ(database().value(kCountTaxpayers), u"3"_qs);

  // A workbook that cannot be opened keeps the start step from running.
  routine.start = [](RunScope& run) { run.db.execute(QStringLiteral("DELETE FROM GR_CONTRIBUINTES")); };
  EXPECT_THROW(runRoutine(routine, database().folder() + QStringLiteral("/missing.xls"), connection, ui), RunError);
  EXPECT_EQ(database().value(kCountTaxpayers), u"3"_qs);
}

TEST_F(RunFrameTest, EachRunHasFreshStateOfItsOwn) {
  struct RowsSeen {
    explicit RowsSeen(RunScope& run) : firstRow(run.row()) {}
    int firstRow;
    int rows = 0;
  };
  Routine routine;
  routine.name = "TestState";
  routine.lastRow = 30;
  routine.row = [](RunScope& run) {
    RowsSeen& seen = run.state<RowsSeen>();
    ++seen.rows;
    run.setCount(seen.firstRow * 1000 + seen.rows);
  };
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  EXPECT_EQ(runRoutine(routine, workbook_, connection, ui), 2029);
  EXPECT_EQ(runRoutine(routine, workbook_, connection, ui), 2029);
}

TEST_F(RunFrameTest, AQueryRowSourceKeepsTheItemsBeforeAFailingOne) {
  seedTaxpayers(20);
  Routine routine;
  routine.name = "TestQuery";
  routine.source = RowSource::Query;
  routine.query = "SELECT * FROM GR_CONTRIBUINTES ORDER BY COD_CNT DESC";
  routine.queryFields = {u"cod_cnt"_qs};
  routine.row = [](RunScope& run) {
    // Each item writes; the commits between them must not end the list.
    const QString tag = run.row() == 12 ? QString(5000, u'x') : QStringLiteral("VISTO");
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = ? WHERE COD_CNT = ?"),
                   {tag, run.field(u"COD_CNT")});
    run.addToCount();
  };
  RunOptions options;
  options.commitEveryRows = 5;
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  try {
    runRoutine(routine, {}, connection, ui, options);
    FAIL() << "the run should end by an error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.row(), 12);
    EXPECT_EQ(e.withPlace(), e.message() + QStringLiteral(" (item 12)"));
  }
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_TRUE(ui.rowsShown.isEmpty());
  // Items 1..11 are taxpayers 020 down to 010.
  EXPECT_EQ(database().rows(QStringLiteral("SELECT MIN(COD_CNT), COUNT(*) FROM GR_CONTRIBUINTES "
                                           "WHERE LOGIN_ALT_CNT = 'VISTO'")),
            std::vector<QStringList>{QStringList({u"010"_qs, u"11"_qs})});

  routine.row = [](RunScope& run) {
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = 'VISTO' WHERE COD_CNT = ?"),
                   {run.field(u"cod_cnt")});
    run.addToCount();
  };
  EXPECT_EQ(runRoutine(routine, {}, connection, ui, options), 20);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'VISTO'")),
            u"20"_qs);
}

// A read-only run: a write is refused by the engine and ends the run,
// leaving nothing behind.
TEST_F(RunFrameTest, AReadOnlySnapshotRunCannotWrite) {
  seedTaxpayers(3);
  Routine routine;
  routine.name = "TestReadOnly";
  routine.source = RowSource::Query;
  routine.query = "SELECT COD_CNT FROM GR_CONTRIBUINTES ORDER BY COD_CNT";
  routine.transactions = Transactions::ReadOnlySnapshot;
  routine.row = [](RunScope& run) {
    if (run.row() == 2)
      run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = 'VISTO' WHERE COD_CNT = ?"),
                     {run.field(u"COD_CNT")});
    run.addToCount();
  };
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  try {
    runRoutine(routine, {}, connection, ui);
    FAIL() << "the run should end by an error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.row(), 2);
    EXPECT_TRUE(e.message().contains(u"read-only"_qs)) << e.message().toStdString();
  }
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'VISTO'")),
            u"0"_qs);
}

TEST_F(RunFrameTest, TheClosingTextIsTheRoutines) {
  Routine routine;
  routine.name = "TestClosing";
  routine.lastRow = 12;
  routine.row = [](RunScope& run) {
    if (!run.cell(u"A").isEmpty()) return;
    run.ui.addListLine(QStringLiteral("row %1").arg(run.row()));
    run.setCount(run.ui.listLineCount());
  };
  struct Case {
    std::string_view closing;
    QStringList shown;
  } const cases[] = {
      // The list's lines of earlier runs count too.
      {" Total de processos não encontrados '%1' ", {u" Total de processos não encontrados '3' "_qs}},
      {"0", {u"0"_qs}},
      {"", {}},
  };
  for (const Case& c : cases) {
    routine.closing = c.closing;
    RecordingFrontEnd ui;
    ui.listLines = QStringList({u"earlier"_qs, u"lines"_qs});
    db::Connection connection(database().settings());
    EXPECT_EQ(runRoutine(routine, workbook_, connection, ui), 3);
    EXPECT_EQ(ui.messages, c.shown);
  }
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
    EXPECT_TRUE(bool(routine.row)) << routine.name;
    EXPECT_EQ(routine.source == RowSource::Query, routine.query.empty() != !routine.orderedTable) << routine.name;
    if (routine.readsWorkbook()) {
      EXPECT_GE(routine.lastRow, routine.firstRow) << routine.name;
    }
  }
  EXPECT_NE(findRoutine(u"IncluiCPFCNPJCorvelo1"), nullptr);
  EXPECT_EQ(findRoutine(u"NoSuchRoutine"), nullptr);
}

}  // namespace
