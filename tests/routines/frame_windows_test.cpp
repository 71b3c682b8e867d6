// The frame's windows for any routine whose rows write one part, here a
// query's items: the same database, outcomes, list lines and count as the
// items one by one, through refusals, parts of many shapes and the run's
// own state; and a stop, which the frame checks between rows, items and
// windows whatever the routine's shape.

#include <gtest/gtest.h>

#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

class FrameWindowTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    for (int i = 1; i <= 30; ++i)
      database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (?, ?, ?)"),
                      {i % 7 == 0 ? 2 : 1, QStringLiteral("%1").arg(i % 7 == 0 ? i - 1 : i, 3, 10, QLatin1Char('0')),
                       QStringLiteral("N%1").arg(i)});
  }

  static std::vector<QStringList> taxpayers() {
    return database().rows(
        QStringLiteral("SELECT COD_EMP_CNT, COD_CNT, NOME_CNT, LOGIN_ALT_CNT FROM GR_CONTRIBUINTES "
                       "ORDER BY COD_EMP_CNT, COD_CNT"));
  }

  struct Seen {
    int items = 0;
    QString names;
  };

  // Each item reads company 1's name of its code (the read ahead of a
  // window), then writes a part of one of three shapes: company 2's items
  // name company 1's taxpayer of the code before them, so a window must end
  // before a code it already read. Item 11 is refused by the engine (a name
  // longer than the column); so is item 17, which then ends the run when
  // `endsAt17`, else is skipped. The last item's count tells the count and
  // the state of every item before, each once.
  static Routine tagging(const KeyedRead& read, bool endsAt17) {
    Routine routine;
    routine.name = "TestTagging";
    routine.source = RowSource::Query;
    routine.query = "SELECT * FROM GR_CONTRIBUINTES ORDER BY COD_CNT, COD_EMP_CNT";
    routine.queryFields = {u"COD_CNT"_qs, u"COD_EMP_CNT"_qs};
    routine.rowWritesOnePart = true;
    routine.window = {.rows = 4, .read = &read, .key = [](const RunScope& run) {
                        return RowKey{run.field(u"COD_CNT"), true};
                      }};
    routine.closing = "";
    routine.row = [&read, endsAt17](RunScope& run) {
      // The key the frame worked out, windows or not.
      const QString code = run.key();
      run.setRowKey(code);
      const QString name = run.read<QString>(read, code);
      Seen& seen = run.state<Seen>();
      ++seen.items;
      seen.names += name.left(3);
      run.addToCount();
      if (run.row() == 30) run.setCount(run.count() * 1000 + seen.items);
      if (run.row() != 17 || !endsAt17) run.skipRowOnDatabaseErrorFromHere();
      const int shape = run.row() % 3;
      db::BlockPart part;
      part.input(QStringLiteral("CODE"), QStringLiteral("TYPE OF COLUMN GR_CONTRIBUINTES.COD_CNT"), code)
          .input(QStringLiteral("NAME"), QStringLiteral("VARCHAR(8000)"),
                 run.row() == 11 || run.row() == 17 ? QString(2000, u'x') : name + QStringLiteral("+"))
          .statements(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = :NAME, LOGIN_ALT_CNT = '%1' "
                                     "WHERE COD_EMP_CNT = 1 AND COD_CNT = :CODE;\n")
                          .arg(shape));
      run.write(std::move(part));
      run.outcome(Outcome::Updated, QStringLiteral("%1 -> %2+").arg(name, name));
    };
    return routine;
  }

  // A keyed read's block of four codes, C1 to C4: `suspends` (with %1 for
  // the code's input) gives the returned values of one code.
  static QString fourCodesBlock(const QString& returns, const QString& suspends) {
    QString inputs, calls;
    for (int slot = 1; slot <= 4; ++slot) {
      inputs += QStringLiteral("%1C%2 TYPE OF COLUMN GR_CONTRIBUINTES.COD_CNT = ?")
                    .arg(slot == 1 ? QString() : QStringLiteral(", "))
                    .arg(slot);
      calls += QStringLiteral("IF (C%1 IS NOT NULL) THEN BEGIN %2 SUSPEND; END\n")
                   .arg(slot)
                   .arg(QString(suspends).arg(QStringLiteral(":C%1").arg(slot)));
    }
    return QStringLiteral("EXECUTE BLOCK (%1) RETURNS (%2) AS BEGIN\n%3END").arg(inputs, returns, calls);
  }

  static KeyedRead nameRead() {
    return {.one = db::NamedStatement(QStringLiteral("SELECT NOME_CNT FROM RDB$DATABASE LEFT JOIN GR_CONTRIBUINTES "
                                                     "ON COD_EMP_CNT = 1 AND COD_CNT = :CODE")),
            .key = QStringLiteral("CODE"),
            .many = fourCodesBlock(QStringLiteral("NOME_CNT TYPE OF COLUMN GR_CONTRIBUINTES.NOME_CNT"),
                                   QStringLiteral("NOME_CNT = (SELECT NOME_CNT FROM GR_CONTRIBUINTES "
                                                  "WHERE COD_EMP_CNT = 1 AND COD_CNT = %1);")),
            .slots = 4,
            .decode = [](const db::Statement& row) { return std::any(row.text(u"NOME_CNT")); }};
  }

  struct Result {
    QString error;
    int errorRow = 0;
    QStringList listLines;
    QStringList report;
    int count = 0;
    std::vector<QStringList> rows;
    WindowCounts windows;
  };

  static Result run(const Routine& routine, RowWindows windows, int commitEvery = 5) {
    Result result;
    OutcomeReport report;
    RunOptions options;
    options.windows = windows;
    options.report = &report;
    options.commitEveryRows = commitEvery;
    RecordingFrontEnd ui;
    db::Connection connection(database().settings());
    try {
      result.count = runRoutine(routine, {}, connection, ui, options);
    } catch (const RunError& e) {
      result.error = e.message();
      result.errorRow = e.row();
    }
    connection.detach();
    result.listLines = ui.listLines;
    for (const RowOutcome& row : report.rows())
      result.report << QStringLiteral("%1 %2 %3 %4").arg(row.row).arg(row.key, outcomeName(row.outcome), row.detail);
    result.rows = taxpayers();
    result.windows = report.summary().windows;
    return result;
  }
};

TEST_F(FrameWindowTest, WindowsOfQueryItemsLeaveWhatItemsOneByOneLeave) {
  const KeyedRead read = nameRead();
  for (const bool endsAt17 : {false, true}) {
    SCOPED_TRACE(endsAt17 ? "ends at item 17" : "goes to the end");
    const Routine routine = tagging(read, endsAt17);
    SetUp();
    const Result oneByOne = run(routine, RowWindows::Never);
    SetUp();
    const Result windows = run(routine, RowWindows::Always);
    if (endsAt17) {
      EXPECT_EQ(oneByOne.errorRow, 17);
      EXPECT_FALSE(oneByOne.error.isEmpty());
    } else {
      EXPECT_EQ(oneByOne.error, QString());
      EXPECT_EQ(oneByOne.count, 30 * 1000 + 30);
      EXPECT_EQ(oneByOne.listLines.size(), 2);
    }
    EXPECT_EQ(windows.error, oneByOne.error);
    EXPECT_EQ(windows.errorRow, oneByOne.errorRow);
    EXPECT_EQ(windows.count, oneByOne.count);
    EXPECT_EQ(windows.listLines, oneByOne.listLines);
    ASSERT_FALSE(oneByOne.listLines.isEmpty());
    EXPECT_TRUE(oneByOne.listLines[0].startsWith(u"Item 11 ignorado: "_qs)) << oneByOne.listLines[0].toStdString();
    EXPECT_EQ(windows.report, oneByOne.report);
    EXPECT_EQ(windows.rows, oneByOne.rows);
    // Items 11 and 17 are refused: their windows, and only theirs, ran
    // again item by item, and the summary says why.
    EXPECT_EQ(oneByOne.windows.sent + oneByOne.windows.fellBack, 0);
    EXPECT_EQ(windows.windows.fellBack, 2);
    EXPECT_GT(windows.windows.sent, 0);
    EXPECT_TRUE(windows.windows.reason.contains(u"string truncation"_qs, Qt::CaseInsensitive) ||
                windows.windows.reason.contains(u"right truncation"_qs, Qt::CaseInsensitive))
        << windows.windows.reason.toStdString();
  }
}

// Items whose keys differ but whose reads lead to one record (as two
// registration numbers may lead to one property): each item appends its
// code to the name of counter C0, C1 or C2 (its code modulo 3), which its
// read gives. A window ends before an item whose counter an earlier item
// of it leads to, so that the item reads the earlier one's append.
TEST_F(FrameWindowTest, AWindowEndsBeforeARowWhoseReadLeadsWhereAnEarlierOnesDid) {
  const QString counter = QStringLiteral("'C' || MOD(CAST(%1 AS INTEGER), 3)");
  const KeyedRead read{
      .one = db::NamedStatement(QStringLiteral("SELECT C.COD_CNT AS REC, C.NOME_CNT AS NAME FROM GR_CONTRIBUINTES C "
                                               "WHERE C.COD_EMP_CNT = 9 AND C.COD_CNT = %1")
                                    .arg(counter.arg(QStringLiteral(":CODE")))),
      .key = QStringLiteral("CODE"),
      .many = fourCodesBlock(QStringLiteral("REC VARCHAR(20), NAME VARCHAR(150)"),
                             QStringLiteral("REC = %1; NAME = (SELECT NOME_CNT FROM GR_CONTRIBUINTES "
                                            "WHERE COD_EMP_CNT = 9 AND COD_CNT = :REC);")
                                 .arg(counter)),
      .slots = 4,
      .decode = [](const db::Statement& row) { return std::any(QStringList{row.text(u"REC"), row.text(u"NAME")}); },
      .leadsTo = [](const std::any& read) { return std::any_cast<const QStringList&>(read).front(); }};
  Routine routine;
  routine.name = "TestCounters";
  routine.source = RowSource::Query;
  routine.query = "SELECT COD_CNT FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 1 ORDER BY COD_CNT";
  routine.rowWritesOnePart = true;
  routine.window = {.rows = 4, .read = &read, .key = [](const RunScope& run) {
                      return RowKey{run.field(u"COD_CNT"), true};
                    }};
  routine.closing = "";
  routine.row = [&read](RunScope& run) {
    const QStringList counted = run.read<QStringList>(read, run.field(u"COD_CNT"));
    db::BlockPart part;
    part.input(QStringLiteral("REC"), QStringLiteral("VARCHAR(20)"), counted.front())
        .input(QStringLiteral("NAME"), QStringLiteral("VARCHAR(150)"), counted.back() + run.field(u"COD_CNT"))
        .statements(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = :NAME WHERE COD_EMP_CNT = 9 "
                                   "AND COD_CNT = :REC;\n"));
    run.write(std::move(part));
  };
  const auto seedCounters = [] {
    for (const char* code : {"C0", "C1", "C2"})
      database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (9, ?, '')"),
                      {QString::fromLatin1(code)});
  };
  seedCounters();
  const Result oneByOne = run(routine, RowWindows::Never);
  SetUp();
  seedCounters();
  const Result windows = run(routine, RowWindows::Always);
  EXPECT_EQ(oneByOne.error, QString());
  EXPECT_EQ(windows.error, QString());
  EXPECT_EQ(database().value(QStringLiteral("SELECT NOME_CNT FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 9 AND "
                                            "COD_CNT = 'C1'")),
            u"001004010013016019022025"_qs);
  EXPECT_EQ(windows.rows, oneByOne.rows);
  EXPECT_EQ(windows.windows.fellBack, 0);
}

// A row of a window that writes by itself: its write would stay when the
// window fails and be made again row by row. The database layer refuses
// the window's second write, and the run ends.
TEST_F(FrameWindowTest, AWindowsRowThatWritesByItselfEndsTheRun) {
  Routine routine;
  routine.name = "TestDirect";
  routine.source = RowSource::Query;
  routine.query = "SELECT COD_CNT FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 1 ORDER BY COD_CNT";
  routine.rowWritesOnePart = true;
  routine.window = {.rows = 4};
  routine.row = [](RunScope& run) {
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = 'DIRETO' WHERE COD_CNT = ?"),
                   {run.field(u"COD_CNT")});
  };
  EXPECT_EQ(run(routine, RowWindows::Never).error, QString());
  SetUp();
  const Result windows = run(routine, RowWindows::Always);
  EXPECT_FALSE(windows.error.isEmpty());
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'DIRETO'")),
            u"0"_qs);
}

// The user's stop, asked for during a row, ends the run before the next
// row, item or window, with what is done committed, for every routine shape.
TEST_F(FrameWindowTest, AStopEndsTheRunBeforeTheNextRowOfEveryShape) {
  const QString workbook = database().folder() + QStringLiteral("/stop.xls");
  std::vector<test::FixtureCell> cells;
  for (int row = 2; row <= 30; ++row) cells.push_back({QStringLiteral("A%1").arg(row), double(row)});
  test::writeWorkbook(workbook, cells);
  const QString tagged = QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'PARADO'");

  std::atomic<bool> stop{false};
  const KeyedRead read = nameRead();
  Routine query = tagging(read, false);
  query.row = [&stop](RunScope& run) {
    db::BlockPart part;
    part.input(QStringLiteral("CODE"), QStringLiteral("VARCHAR(20)"), run.field(u"COD_CNT"))
        .statements(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = 'PARADO' "
                                   "WHERE COD_EMP_CNT = 1 AND COD_CNT = :CODE;\n"));
    run.write(std::move(part));
    if (run.row() == 5) stop = true;
  };
  query.window.read = nullptr;
  Routine rows;
  rows.name = "TestRows";
  rows.lastRow = 30;
  rows.row = [&stop](RunScope& run) {
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = 'PARADO' "
                                  "WHERE COD_EMP_CNT = 1 AND COD_CNT = ?"),
                   {QStringLiteral("%1").arg(run.row() - 1, 3, 10, QLatin1Char('0'))});
    if (run.row() == 7) stop = true;
  };
  Routine once;
  once.name = "TestOnce";
  once.source = RowSource::None;
  once.row = [](RunScope& run) {
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = 'PARADO'"));
  };

  const struct {
    const Routine* routine;
    RowWindows windows;
    bool stopBefore;
    int errorRow;
    const char* kept;
  } cases[] = {
      {&query, RowWindows::Never, false, 6, "5"},
      // Between windows: the window of items 5 and 6 (7 names 6's code
      // again) is done whole.
      {&query, RowWindows::Always, false, 7, "6"},
      {&rows, RowWindows::Never, false, 8, "6"},
      {&once, RowWindows::Never, true, 0, "0"},
      // While the workbook is read, before anything is written.
      {&rows, RowWindows::Never, true, 0, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.routine->name) + (c.windows == RowWindows::Always ? " windows" : ""));
    SetUp();
    stop = c.stopBefore;
    OutcomeReport report;
    RunOptions options;
    options.windows = c.windows;
    options.stop = &stop;
    options.report = &report;
    RecordingFrontEnd ui;
    db::Connection connection(database().settings());
    try {
      runRoutine(*c.routine, workbook, connection, ui, options);
      ADD_FAILURE() << "the run did not stop";
    } catch (const RunError& e) {
      EXPECT_EQ(e.message(), u"Stopped by the user"_qs);
      EXPECT_EQ(e.row(), c.errorRow);
    }
    // A stop is no row's failure: the row it came before was not run, and
    // the report holds the rows done, none failed.
    EXPECT_EQ(report.summary().count(Outcome::Failed), 0);
    EXPECT_EQ(report.summary().rowsRead, c.errorRow == 0 ? 0 : c.errorRow - (c.routine == &rows ? 2 : 1));
    EXPECT_FALSE(connection.inTransaction());
    connection.detach();
    EXPECT_EQ(database().value(tagged), QString::fromLatin1(c.kept));
  }
}

}  // namespace

namespace {

// The document audit through windows, as it goes through a server: the same
// tags and report lines as item by item, company 2's items among them.
TEST_F(FrameWindowTest, TheDocumentAuditInWindowsTagsAndReportsAsItemByItem) {
  const Routine& audit = *findRoutine(u"VerificaContribuintes");
  const auto seedNumbers = [] {
    database().exec(QStringLiteral("UPDATE GR_CONTRIBUINTES SET CNPJ_CNT = IIF(MOD(CAST(COD_CNT AS INTEGER), 3) = 0, "
                                   "'529.982.247-25', '12' || COD_CNT), LOGIN_ALT_CNT = IIF(COD_CNT = '004', "
                                   "'INVALIDO', NULL)"));
  };
  seedNumbers();
  const Result oneByOne = run(audit, RowWindows::Never);
  SetUp();
  seedNumbers();
  const Result windows = run(audit, RowWindows::Always);
  EXPECT_EQ(oneByOne.error, QString());
  ASSERT_EQ(oneByOne.report.size(), 30);
  EXPECT_TRUE(oneByOne.report.join(u'\n').contains(u"já marcado INVALIDO"_qs));
  EXPECT_TRUE(oneByOne.report.join(u'\n').contains(u", da empresa 2: "_qs));
  EXPECT_EQ(windows.error, oneByOne.error);
  EXPECT_EQ(windows.report, oneByOne.report);
  EXPECT_EQ(windows.rows, oneByOne.rows);
  EXPECT_EQ(windows.windows.fellBack, 0);
  EXPECT_GT(windows.windows.sent, 0);
}

// Codes the engine takes as one (a VARCHAR's trailing blanks do not count):
// company 2's 'C1 ' tags company 1's 'C1', so a window ends before it, and
// the report says what item by item says: marked, then marked already.
TEST_F(FrameWindowTest, AWindowEndsBeforeAKeyTheColumnTakesAsAnEarlierOne) {
  const Routine& audit = *findRoutine(u"VerificaContribuintes");
  const auto seedTwins = [] {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    for (int i = 1; i <= 6; ++i)
      for (int company : {1, 2})
        database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT, CNPJ_CNT) "
                                       "VALUES (?, ?, 'N', '12345678901')"),
                        {company, QStringLiteral("C%1%2").arg(i).arg(company == 2 ? QStringLiteral(" ") : QString())});
  };
  seedTwins();
  const Result oneByOne = run(audit, RowWindows::Never);
  seedTwins();
  const Result windows = run(audit, RowWindows::Always);
  EXPECT_EQ(oneByOne.error, QString());
  EXPECT_TRUE(oneByOne.report.join(u'\n').contains(u"já marcado INVALIDO"_qs));
  EXPECT_EQ(windows.report, oneByOne.report);
  EXPECT_EQ(windows.rows, oneByOne.rows);
  EXPECT_EQ(windows.windows.fellBack, 0);
}

// A row that hands over a second part, or that writes by itself and then
// fails: the window cannot be taken back to run again row by row (the
// second part would silently replace the first; the direct write would be
// made twice), so the run ends, with nothing of the window kept.
TEST_F(FrameWindowTest, AWindowThatCannotBeTakenBackEndsTheRun) {
  Routine twoParts;
  twoParts.name = "TestTwoParts";
  twoParts.source = RowSource::Query;
  twoParts.query = "SELECT COD_CNT FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 1 ORDER BY COD_CNT";
  twoParts.rowWritesOnePart = true;
  twoParts.window = {.rows = 4};
  twoParts.row = [](RunScope& run) {
    for (const char* tag : {"PRIMEIRA", "SEGUNDA"}) {
      db::BlockPart part;
      part.input(QStringLiteral("CODE"), QStringLiteral("VARCHAR(20)"), run.field(u"COD_CNT"))
          .statements(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = '%1' "
                                     "WHERE COD_EMP_CNT = 1 AND COD_CNT = :CODE;\n")
                          .arg(QLatin1StringView(tag)));
      run.write(std::move(part));
    }
  };
  const Result twice = run(twoParts, RowWindows::Always);
  EXPECT_EQ(twice.error, u"a row of one part writes a second"_qs);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT > ''")),
            u"0"_qs);

  SetUp();
  bool failed = false;
  Routine direct = twoParts;
  direct.name = "TestDirectThenFails";
  direct.row = [&failed](RunScope& run) {
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = NOME_CNT || 'x' WHERE COD_CNT = ?"),
                   {run.field(u"COD_CNT")});
    if (run.row() == 1 && !failed) {
      failed = true;
      throw Error(QStringLiteral("falha"));
    }
  };
  const Result once = run(direct, RowWindows::Always);
  EXPECT_EQ(once.error, u"falha"_qs);
  EXPECT_EQ(once.errorRow, 1);
  EXPECT_EQ(once.windows.fellBack, 0);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE NOME_CNT LIKE '%x'")),
            u"0"_qs);
}

// A window's block is capped by the engine's 64 KB input message: rows
// whose parts carry a wide input (a note of 8,000 characters) go fewer to
// a window, and none falls back.
TEST_F(FrameWindowTest, WideRowsGoInNarrowerWindowsThatTheEngineTakes) {
  Routine wide;
  wide.name = "TestWide";
  wide.source = RowSource::Query;
  wide.query = "SELECT COD_CNT FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 1 ORDER BY COD_CNT";
  wide.rowWritesOnePart = true;
  wide.window = {.rows = 16};
  wide.row = [](RunScope& run) {
    db::BlockPart part;
    part.input(QStringLiteral("CODE"), QStringLiteral("TYPE OF COLUMN GR_CONTRIBUINTES.COD_CNT"), run.field(u"COD_CNT"))
        .input(QStringLiteral("NOTE"), QStringLiteral("VARCHAR(8000) CHARACTER SET UTF8"), QString(8000, u'n'))
        .statements(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = CHAR_LENGTH(:NOTE) "
                                   "WHERE COD_EMP_CNT = 1 AND COD_CNT = :CODE;\n"));
    run.write(std::move(part));
  };
  const Result windows = run(wide, RowWindows::Always);
  EXPECT_EQ(windows.error, QString());
  EXPECT_EQ(windows.windows.fellBack, 0) << windows.windows.reason.toStdString();
  EXPECT_GT(windows.windows.sent, 0);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = '8000'")),
            database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 1")));
}

}  // namespace
