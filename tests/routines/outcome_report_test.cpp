// What a run says of each of its rows: the outcome report, its summary and
// its three file formats, the progress calls, and the dry run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "db/Printing.h"
#include "reregistration_support.h"
#include "support/RecordingFrontEnd.h"
#include "support/Translated.h"
#include "workbook/Workbook.h"

using namespace conversor;
using namespace conversor::test::reregistration;
using conversor::test::RecordingFrontEnd;

namespace {

struct Line {
  int row;
  QString key;
  QString outcome;
  QString detail;  // the start of the detail
};

// Outcomes are turned into their names, the form in which the files carry them. A report that
// keeps just its last row gives one line here.
std::vector<Line> linesOf(const OutcomeReport& report) {
  std::vector<Line> lines;
  for (const RowOutcome& r : report.rows()) lines.push_back({r.row, r.key, outcomeName(r.outcome), r.detail});
  return lines;
}

// A difference in size ends this helper before it could read past the shorter list, but the
// calling test goes on.
void expectLines(const std::vector<Line>& actual, const std::vector<Line>& expected, const char* where) {
  ASSERT_EQ(actual.size(), expected.size()) << where;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].row, expected[i].row) << where << " line " << i;
    EXPECT_EQ(actual[i].key, expected[i].key) << where << " line " << i;
    EXPECT_EQ(actual[i].outcome, expected[i].outcome) << where << " line " << i;
    // An expected detail is a prefix, so an empty one accepts whatever text the row has. It is
    // used where the engine words the message.
    EXPECT_TRUE(actual[i].detail.startsWith(expected[i].detail))
        << where << " line " << i << ": " << actual[i].detail.toStdString();
  }
}

// ';'-separated fields, '"' quoting with doubled quotes inside.
QStringList csvFields(const QString& line) {
  QStringList fields;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    // The doubled quote has to be tested before the single one, which would otherwise close the
    // field. Inside quotes, two quotes add one to the field and the second is stepped over.
    if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
      field += u'"';
      ++i;
    } else if (c == u'"') {
      quoted = !quoted;
    } else if (c == u';' && !quoted) {
      // A separator counts only outside quotes: 3;"a;b" gives the two fields 3 and a;b.
      fields << field;
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no separator after it, so it is added here. An empty line gives one empty
  // field.
  return fields << field;
}

// A file that cannot be opened gives no bytes, so the caller fails on its comparison.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<Line> readCsv(const QString& path) {
  const QByteArray bytes = fileBytes(path);
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a byte order mark";
  // The three bytes of the mark are cut off before decoding. Splitting at CR LF leaves a single
  // line feed or carriage return inside a field alone, but a field holding both in a row would be
  // torn apart.
  QStringList records = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
  // The CR LF after the last record leaves one empty piece at the end. It has to be taken off
  // before the loop, or it would count as a row.
  EXPECT_EQ(records.takeLast(), QString()) << "every record ends with CR LF";
  EXPECT_EQ(csvFields(records.takeFirst()), (QStringList{u"row"_qs, u"key"_qs, u"outcome"_qs, u"detail"_qs}));
  std::vector<Line> lines;
  for (const QString& record : records) {
    const QStringList f = csvFields(record);
    EXPECT_EQ(f.size(), 4) << record.toStdString();
    // value() gives an empty text for a field that is not there, so a short record fails its
    // checks without an access past the end.
    lines.push_back({f.value(0).toInt(), f.value(1), f.value(2), f.value(3)});
  }
  return lines;
}

std::vector<Line> readJsonl(const QString& path) {
  std::vector<Line> lines;
  for (const QByteArray& text : fileBytes(path).split('\n')) {
    // The line feed at the end of the file leaves an empty piece after it.
    if (text.isEmpty()) continue;
    // A line that is not JSON gives an empty object, and so a line with row 0 and empty texts that
    // no expected line matches.
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    lines.push_back({o.value(u"row").toInt(), o.value(u"key").toString(), o.value(u"outcome").toString(),
                     o.value(u"detail").toString()});
  }
  return lines;
}

std::vector<Line> readXlsx(const QString& path) {
  const Workbook workbook(path);
  EXPECT_EQ(workbook.text(u"A1"_qs), u"row"_qs);
  EXPECT_EQ(workbook.text(u"D1"_qs), u"detail"_qs);
  std::vector<Line> lines;
  // Rows count from 1 and columns from 0 here, so text(row, 0) is column A. Row 1 holds the
  // headings.
  for (int row = 2; row <= workbook.sheet().lastRow(); ++row)
    lines.push_back({workbook.text(row, 0).toInt(), workbook.text(row, 1), workbook.text(row, 2),
                     workbook.text(row, 3)});
  return lines;
}

class OutcomeReportTest : public ReregistrationTest {};

// One survey whose rows reach every outcome a reconciliation row can have,
// up to the row whose area is no number, which ends the run.
TEST_F(OutcomeReportTest, AReconciliationRunReportsEachRowAndTheRowThatEndedIt) {
  // The number of built areas decides the path of a row: one for 123, two for 1234567, none for
  // 888. 999 is left out of the properties on purpose.
  seed({property(u"0000.0000.123"_qs, u"100"_qs), area(1, u"0000.0000.123"_qs, u"E"_qs, u"100"_qs),
        property(u"0000.1234.567"_qs), area(2, u"0000.1234.567"_qs, u"E"_qs, u"1"_qs),
        area(3, u"0000.1234.567"_qs, u"E"_qs, u"1"_qs),
        property(u"0000.0000.777"_qs), area(4, u"0000.0000.777"_qs, u"E"_qs, u"1"_qs),
        property(u"0000.0000.888"_qs),
        property(u"0000.0000.555"_qs), area(8, u"0000.0000.555"_qs, u"E"_qs, u"3"_qs),
        property(u"0000.0000.444"_qs), area(9, u"0000.0000.444"_qs, u"E"_qs, u"10"_qs)});
  const QString path = database().folder() + QStringLiteral("/survey.xls");
  // A is padded and dotted, so 123 becomes 0000.0000.123 and 1234567 becomes 0000.1234.567. K
  // holds the measured area; where J equals it, as in row 4, nothing is changed.
  test::writeWorkbook(path, {{u"A2"_qs, u"123"_qs},     {u"J2"_qs, u"12.5"_qs}, {u"K2"_qs, u"120,5"_qs},
                             {u"A3"_qs, u"1234567"_qs}, {u"J3"_qs, u"50"_qs},   {u"K3"_qs, u"60"_qs},
                             {u"A4"_qs, u"777"_qs},     {u"J4"_qs, u"1"_qs},    {u"K4"_qs, u"1"_qs},
                             {u"A5"_qs, u"888"_qs},     {u"K5"_qs, u"30"_qs},
                             {u"A6"_qs, u"999"_qs},     {u"K6"_qs, u"5"_qs},
                             {u"K7"_qs, u"5"_qs},
                             {u"A8"_qs, u"555"_qs},
                             {u"A9"_qs, u"444"_qs},     {u"J9"_qs, u"1"_qs},    {u"K9"_qs, u"abc"_qs},
                             {u"A10"_qs, u"123"_qs},    {u"K10"_qs, u"7"_qs}});
  OutcomeReport report;
  RunOptions options;
  // The run writes through this pointer, so the report has to outlive the call. It stays readable
  // after the call has thrown.
  options.report = &report;
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  EXPECT_THROW(runRoutine(*findRoutine(u"RecadastramentoBrindaval"), path, connection, ui, options), RunError);
  connection.detach();

  // Row 10 has good data but no line here, because the run ends at row 9.
  const std::vector<Line> expected = {
      {2, u"0000.0000.123"_qs, u"updated"_qs, u"área 100 → 120,5"_qs},
      {3, u"0000.1234.567"_qs, u"counted"_qs, u"2 áreas construídas"_qs},
      {4, u"0000.0000.777"_qs, u"unchanged"_qs, u"área medida igual à da coluna J"_qs},
      {5, u"0000.0000.888"_qs, u"created"_qs, u"área 30 criada"_qs},
      {6, u"0000.0000.999"_qs, u"not found"_qs, u"imóvel não cadastrado"_qs},
      {7, u"0000.0000.000"_qs, u"skipped"_qs, u"código vazio"_qs},
      {8, u"0000.0000.555"_qs, u"skipped"_qs, u"área medida vazia"_qs},
      {9, u"0000.0000.444"_qs, u"failed"_qs, u"K9: 'abc' is not a valid floating point value"_qs},
  };
  expectLines(linesOf(report), expected, "report");

  const RunSummary& summary = report.summary();
  EXPECT_EQ(summary.rowsRead, 8);
  int total = 0;
  // The sum equals the rows read only if every row is counted under exactly one outcome, the
  // failing one included.
  for (int n : summary.byOutcome) total += n;
  EXPECT_EQ(total, summary.rowsRead);
  // Two different reasons lead to this outcome: row 7 has no code and row 8 has no measured area.
  EXPECT_EQ(summary.count(Outcome::Skipped), 2);
  EXPECT_TRUE(summary.failed);
  EXPECT_FALSE(summary.nothingKept) << "a grouped run keeps the rows before the failing one";
  EXPECT_TRUE(summary.text().startsWith(
      u"8 rows: 1 updated, 1 created, 1 counted, 2 skipped, 1 not found, 1 failed, 1 unchanged; "_qs))
      << summary.text().toStdString();
  EXPECT_TRUE(summary.text().endsWith(u"; stopped by an error"_qs)) << summary.text().toStdString();

  // Each format reads back to the same lines, whose outcomes add up to the
  // summary.
  for (const char* suffix : {"csv", "xlsx", "jsonl", "CSV"}) {
    const QString file = database().folder() + QStringLiteral("/report.") + QLatin1StringView(suffix);
    // Saving does not use the report up: the same rows are written four times, and "CSV" shows
    // that the case of the suffix does not matter.
    report.save(file);
    const QString kind = QString::fromLatin1(suffix).toLower();
    const std::vector<Line> read = kind == u"csv" ? readCsv(file) : kind == u"xlsx" ? readXlsx(file) : readJsonl(file);
    expectLines(read, expected, suffix);
    // Counted again from the names in the file, so a row written under a wrong outcome shows even
    // where the number of rows is right.
    std::array<int, kOutcomeCount> counted{};
    for (const Line& line : read)
      for (int i = 0; i < kOutcomeCount; ++i)
        if (outcomeName(static_cast<Outcome>(i)) == line.outcome) ++counted[i];
    EXPECT_EQ(counted, summary.byOutcome) << suffix;
  }
  // The format is chosen by the suffix, so an unknown one is an error and not a default format.
  EXPECT_THROW(report.save(database().folder() + QStringLiteral("/report.txt")), Error);
  EXPECT_THROW(report.save(database().folder() + QStringLiteral("/no/such/folder/report.csv")), Error);
  EXPECT_THROW(report.save(database().folder() + QStringLiteral("/no/such/folder/report.xlsx")), Error);
}

// A routine on taxpayers: the start step adds taxpayer 900; each row with a
// key in A adds a taxpayer and names it, and the row `refusedRow` names it
// with a name longer than the column, after the skip mark.
Routine taxpayerRoutine(int refusedRow) {
  Routine routine;
  routine.name = "TestTaxpayers";
  // Rows 2 to 40 make 39 rows to walk, far more than the sheet has.
  routine.lastRow = 40;
  routine.start = [](RunScope& run) {
    run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT) VALUES (1, 900)"));
  };
  routine.row = [refusedRow](RunScope& run) {
    // Tested before the cell is read, so that the row speaks for itself without a key.
    if (run.row() == 30) return run.outcome(Outcome::Counted, QStringLiteral("past the data"));
    const QString key = run.cell(u"A");
    run.showKey(key);
    // Returns without naming an outcome; such a row is reported as skipped.
    if (key.isEmpty()) return;
    // Has to stand before the insert. When the update below is refused, the row is undone back to
    // this point, so the taxpayer just inserted goes too.
    run.skipRowOnDatabaseErrorFromHere();
    run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT) VALUES (1, ?)"), {key});
    // A refusedRow of 0 matches no row, which gives a routine where nothing is refused.
    const QString name = run.row() == refusedRow ? QString(5000, u'x') : QStringLiteral("Name");
    run.db.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = ? WHERE COD_CNT = ?"), {name, key});
    // Reached only when both statements went through, so a refused row does not also claim to have
    // created something.
    run.outcome(Outcome::Created);
  };
  return routine;
}

// Runs small routines built in the tests, and a few real ones, to see what the frame around a
// routine adds to the report.
class FrameOutcomeTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    path_ = database().folder() + QStringLiteral("/keys.xls");
    // The folder is shared by the tests of the suite, so the workbook is written once and used
    // again. The gap at row 4 gives a row without a key.
    if (!QFileInfo::exists(path_))  // keys in rows 2..8 but 4
      test::writeWorkbook(path_, {{u"A2"_qs, 2.0}, {u"A3"_qs, 3.0}, {u"A5"_qs, 5.0}, {u"A6"_qs, 6.0},
                                  {u"A7"_qs, 7.0}, {u"A8"_qs, 8.0}});
  }
  QString path_;

  // A real run of the routine that fills `report`.
  static void runReporting(const Routine& routine, const QString& workbook, OutcomeReport& report,
                           RecordingFrontEnd& ui) {
    RunOptions options;
    options.report = &report;
    db::Connection connection(database().settings());
    runRoutine(routine, workbook, connection, ui, options);
    connection.detach();
  }
};

TEST_F(FrameOutcomeTest, ProgressAndReportCoverTheSheetsRowsAndARowTheRoutineSpeaksOfPastThem) {
  OutcomeReport report;
  RecordingFrontEnd ui;
  runReporting(taxpayerRoutine(5), path_, report, ui);

  ASSERT_FALSE(ui.progressCalls.empty());
  // The total is that of the sheet's rows, 2 to 8, and not the 39 up to the routine's last row.
  EXPECT_EQ(ui.progressCalls.front(), std::make_pair(0, 7));
  EXPECT_EQ(ui.progressCalls.back(), std::make_pair(7, 7));
  EXPECT_EQ(ui.progressCalls.size(), 8u) << "once before the rows, then once per row of the sheet";
  EXPECT_EQ(ui.rowsShown.size(), 39) << "every row up to the routine's last is still walked";

  // Rows 9 to 40 are past the sheet and get no line, except row 30, where the routine names an
  // outcome itself.
  expectLines(linesOf(report), {{2, u"2"_qs, u"created"_qs, {}},
                                {3, u"3"_qs, u"created"_qs, {}},
                                {4, {}, u"skipped"_qs, {}},
                                {5, u"5"_qs, u"refused"_qs, {}},
                                {6, u"6"_qs, u"created"_qs, {}},
                                {7, u"7"_qs, u"created"_qs, {}},
                                {8, u"8"_qs, u"created"_qs, {}},
                                {30, {}, u"counted"_qs, u"past the data"_qs}},
              "frame");
  ASSERT_EQ(ui.listLines.size(), 1);
  // Index 3 is row 5, the refused one. section() drops what the list line has before its first ":
  // ", leaving the engine's message.
  EXPECT_EQ(report.rows()[3].detail, ui.listLines[0].section(u": "_qs, 1)) << "the engine's text, as listed";
  // Seven rows of the sheet and row 30.
  EXPECT_EQ(report.summary().rowsRead, 8);
  // A refused row is left out and the run goes on, so the run as a whole has not failed.
  EXPECT_FALSE(report.summary().failed);
  // Taxpayer 900 from the start step and those of rows 2, 3, 6, 7 and 8. Row 5 was inserted and
  // then undone.
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES")), u"6"_qs);
}

// A grouped run commits its start step and each row here (a group of one
// row): a dry run commits none of it, whether it ends well or by an error.
TEST_F(FrameOutcomeTest, ADryRunLeavesNothingOfAGroupedRunWithItsStartStep) {
  // Four runs in all: ending well or failing, and each of these dry and real. The real ones show
  // that the same routine does write when it may.
  for (const bool failing : {false, true}) {
    Routine routine = taxpayerRoutine(0);
    if (failing) {
      // The old step is copied first, since the new one replaces it in the same field and still
      // has to call it.
      const StepWork inner = routine.row;
      routine.row = [inner](RunScope& run) {
        inner(run);
        // Comes after the inner step, so row 7 has already inserted its taxpayer when the error is
        // thrown.
        if (run.row() == 7) run.currencyCell(u"B");  // empty: not a number
      };
    }
    for (const bool dryRun : {true, false}) {
      // Emptied for each of the four runs, because the real ones leave rows that the next count
      // would include.
      database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
      OutcomeReport report;
      RunOptions options;
      options.report = &report;
      options.dryRun = dryRun;
      // With a commit after each row, the failing real run has kept its earlier rows by the time
      // it stops.
      options.commitEveryRows = 1;
      RecordingFrontEnd ui;
      db::Connection connection(database().settings());
      bool ended = false;
      try {
        EXPECT_EQ(runRoutine(routine, path_, connection, ui, options), 0);
      } catch (const RunError&) {
        ended = true;
      }
      // A dry run goes on past the failing row.
      EXPECT_EQ(ended, failing && !dryRun);
      // Holds after an error as well: the run closes its transaction before it throws.
      EXPECT_FALSE(connection.inTransaction());
      connection.detach();
      // Read through the fixture's database after the run's connection is closed, so only
      // committed rows are counted.
      const QString kept = database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES"));
      const char* what = failing ? "failing" : "ending well";
      // The real run that ends well keeps 7: taxpayer 900 and the six keys. The failing one keeps
      // 5: taxpayer 900 and rows 2, 3, 5 and 6.
      EXPECT_EQ(kept, dryRun ? u"0"_qs : failing ? u"5"_qs : u"7"_qs) << what << " dry " << dryRun;
      EXPECT_EQ(report.summary().dryRun, dryRun);
      // False in the dry runs too, where `dryRun` is what says that nothing was written.
      EXPECT_FALSE(report.summary().nothingKept) << what;
      // A real failing run stops at row 7, so that is its last line. The other three get as far as
      // row 30.
      EXPECT_EQ(report.rows().back().outcome, failing && !dryRun ? Outcome::Failed : Outcome::Counted) << what;
      // The dry run counts its failing row as well, though it goes on after it.
      EXPECT_EQ(report.summary().count(Outcome::Failed), failing ? 1 : 0) << what;
    }
  }
}

// A failure at a group's commit (here the run log's note of the group,
// refused by the engine) turns the group's last row, already reported, to
// failed: the summary counts it there and no longer under its old outcome.
TEST_F(FrameOutcomeTest, AFailureAtAGroupCommitCountsItsLastRowAsFailed) {
  // Lets the first group's commit through and breaks the second by updating a table that does not
  // exist. The error thus comes from the engine, after the rows of the group have been reported.
  struct FailingSecondCommit : RunJournal {
    int calls = 0;
    void committing(db::Connection& db, int) override {
      if (++calls >= 2) db.execute(QStringLiteral("UPDATE NO_SUCH_LOG SET LAST_ROW = 1"));
    }
  } journal;
  OutcomeReport report;
  RunOptions options;
  options.report = &report;
  options.journal = &journal;
  options.commitEveryRows = 3;  // after rows 2..4, then after rows 5..7
  // An hour, so that groups end by their number of rows and not by the clock, however slow the
  // machine.
  options.commitEveryMs = 3600 * 1000;
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  EXPECT_THROW(runRoutine(taxpayerRoutine(0), path_, connection, ui, options), RunError);
  connection.detach();

  // Row 7 did its own work without error but carries the failure, as the last row of the group
  // that could not be committed. Rows 5 and 6 keep their lines.
  expectLines(linesOf(report), {{2, u"2"_qs, u"created"_qs, {}},
                                {3, u"3"_qs, u"created"_qs, {}},
                                {4, {}, u"skipped"_qs, {}},
                                {5, u"5"_qs, u"created"_qs, {}},
                                {6, u"6"_qs, u"created"_qs, {}},
                                {7, u"7"_qs, u"failed"_qs, {}}},
              "commit");
  const RunSummary& summary = report.summary();
  // Rows 2 to 7. Had row 7 stayed under created as well, the outcomes below would add up to 7 and
  // not to 6.
  EXPECT_EQ(summary.rowsRead, 6);
  EXPECT_EQ(summary.byOutcome[int(Outcome::Created)], 4);
  EXPECT_EQ(summary.byOutcome[int(Outcome::Failed)], 1);
  EXPECT_EQ(summary.byOutcome[int(Outcome::Skipped)], 1);
}

// The section values read their sections once and count in the database
// only a key the map does not hold: each path ends in the outcome a count
// before every update would have given.
TEST_F(FrameOutcomeTest, SectionValuesTellFoundUnchangedAndMissingSectionsWithoutACountPerRow) {
  database().exec(u"DELETE FROM IP_SECAO"_qs);
  // Sector and block are stored padded to three digits, while the workbook gives "5" and "12", so
  // the routine has to pad them to find the section.
  const QString section = u"INSERT INTO IP_SECAO (COD_EMP_SCO, ANO_STR_SCO, COD_LOG_SCO, SETOR_SCO, QUADRA_SCO, "
                          "CODD_SCO, TPDEFINICAO_SCO, VALOR_SCO) VALUES (1, 2016, ?, '005', '012', ?, 'ITBI', ?)"_qs;
  database().exec(section, {77, u"C1"_qs, u"10"_qs});
  database().exec(section, {77, u"C2"_qs, nullptr});
  // Stored with a blank at the end and without zeros before the street. The workbook asks for "C3"
  // and "0078", which must still match.
  database().exec(section, {78, u"C3 "_qs, nullptr});
  const QString path = database().folder() + QStringLiteral("/sections.xls");
  std::vector<test::FixtureCell> cells;
  // Section, street and value of the sheet rows 2 to 7; sector and block are the same for all of
  // them.
  const char* rows[][4] = {{"C1", "77", "10"},   {"C2", "77", "35,5"}, {"C2", "77", "35,5"},
                           {"C9", "77", "1"},    {"C3", "0078", "2"},  {"C1", "abc", "1"}};
  for (int i = 0; i < 6; ++i) {
    const int row = i + 2;
    cells.push_back({QStringLiteral("A%1").arg(row), u"5"_qs});
    cells.push_back({QStringLiteral("B%1").arg(row), u"12"_qs});
    cells.push_back({QStringLiteral("C%1").arg(row), QString::fromLatin1(rows[i][0])});
    cells.push_back({QStringLiteral("D%1").arg(row), QString::fromLatin1(rows[i][1])});
    cells.push_back({QStringLiteral("E%1").arg(row), QString::fromLatin1(rows[i][2])});
  }
  cells.push_back({u"E8"_qs, u"3"_qs});  // no sector
  test::writeWorkbook(path, cells);
  OutcomeReport report;
  RecordingFrontEnd ui;
  runReporting(*findRoutine(u"SecaoCurivaca"), path, report, ui);
  // Rows 3 and 4 are alike: the first finds no value and writes 35,5, and the second must already
  // see it. Row 7 gives a street that is not a number, and ends as refused rather than not found.
  expectLines(linesOf(report),
              {{2, u"5/12/C1/77"_qs, u"unchanged"_qs, u"valor 10 já gravado"_qs},
               {3, u"5/12/C2/77"_qs, u"updated"_qs, u"valor (nenhum) → 35,5"_qs},
               {4, u"5/12/C2/77"_qs, u"unchanged"_qs, u"valor 35,5 já gravado"_qs},
               {5, u"5/12/C9/77"_qs, u"not found"_qs, u"seção não cadastrada"_qs},
               {6, u"5/12/C3/0078"_qs, u"updated"_qs, u"valor (nenhum) → 2"_qs},
               {7, u"5/12/C1/abc"_qs, u"refused"_qs, {}},
               {8, {}, u"skipped"_qs, u"setor vazio"_qs}},
              "sections");
  EXPECT_EQ(database().value(u"SELECT VALOR_SCO FROM IP_SECAO WHERE COD_LOG_SCO = 78"_qs), u"2"_qs)
      << "the engine matched the street and the section as the map did";
}

// A refused update leaves the section as it was, for the rows that follow
// as for the database.
TEST_F(FrameOutcomeTest, ASectionKeepsItsValueAfterARefusedUpdate) {
  database().exec(u"DELETE FROM IP_SECAO"_qs);
  database().exec(u"INSERT INTO IP_SECAO (COD_EMP_SCO, ANO_STR_SCO, COD_LOG_SCO, SETOR_SCO, QUADRA_SCO, CODD_SCO, "
                  "TPDEFINICAO_SCO, VALOR_SCO) VALUES (1, 2016, 77, '005', '012', 'C1', 'ITBI', 10)"_qs);
  // Makes the engine refuse one chosen value, while the stored 10 and the later 20 pass.
  database().exec(u"ALTER TABLE IP_SECAO ADD CONSTRAINT CK_NOT_666 CHECK (VALOR_SCO <> 666)"_qs);
  const QString path = database().folder() + QStringLiteral("/refused-section.xls");
  std::vector<test::FixtureCell> cells;
  // The 10 after the first 666 is the test: it is unchanged only if the refused value was not
  // remembered. The last row then has to name 10, not 666, as the old value.
  const char* values[] = {"666", "10", "666", "20"};
  for (int i = 0; i < 4; ++i) {
    const int row = i + 2;
    for (const auto& [column, text] : {std::pair{"A", "5"}, std::pair{"B", "12"}, std::pair{"C", "C1"},
                                       std::pair{"D", "77"}, std::pair{"E", values[i]}})
      cells.push_back({QStringLiteral("%1%2").arg(QLatin1String(column)).arg(row), QString::fromLatin1(text)});
  }
  test::writeWorkbook(path, cells);
  OutcomeReport report;
  RecordingFrontEnd ui;
  runReporting(*findRoutine(u"SecaoCurivaca"), path, report, ui);
  // Dropped before the checks, so that later tests can use the table without it.
  database().exec(u"ALTER TABLE IP_SECAO DROP CONSTRAINT CK_NOT_666"_qs);
  expectLines(linesOf(report),
              {{2, u"5/12/C1/77"_qs, u"refused"_qs, {}},
               {3, u"5/12/C1/77"_qs, u"unchanged"_qs, u"valor 10 já gravado"_qs},
               {4, u"5/12/C1/77"_qs, u"refused"_qs, {}},
               {5, u"5/12/C1/77"_qs, u"updated"_qs, u"valor 10 → 20"_qs}},
              "sections");
  EXPECT_EQ(database().value(u"SELECT VALOR_SCO FROM IP_SECAO"_qs), u"20"_qs);
}

// A routine without a workbook reports its items, numbered from 1. The
// taxpayers of one code come in the order of company, whichever was
// stored first.
TEST_F(FrameOutcomeTest, TheDocumentAuditReportsEachTaxpayerOfItsList) {
  // The parameters are company, code, document and the login of the last change, where an invalid
  // document leaves its mark.
  const QString taxpayer = u"INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, CNPJ_CNT, LOGIN_ALT_CNT) "
                           "VALUES (?, ?, ?, ?)"_qs;
  database().exec(taxpayer, {1, u"01"_qs, u"529.982.247-25"_qs, nullptr});
  database().exec(taxpayer, {1, u"02"_qs, u"123"_qs, nullptr});
  database().exec(taxpayer, {1, u"03"_qs, u"1"_qs, u"INVALIDO"_qs});
  // Company 1 has no taxpayer 04, so the mark finds nobody to go to, and the line ends as not
  // found.
  database().exec(taxpayer, {2, u"04"_qs, u"12"_qs, nullptr});
  // The three taxpayers of code 05 are stored in the order of company 3, 2, 1 and must be reported
  // as 1, 2, 3.
  database().exec(taxpayer, {3, u"05"_qs, u"7"_qs, nullptr});
  database().exec(taxpayer, {2, u"05"_qs, u"8"_qs, nullptr});
  database().exec(taxpayer, {1, u"05"_qs, u"9"_qs, nullptr});
  OutcomeReport report;
  RecordingFrontEnd ui;
  runReporting(*findRoutine(u"VerificaContribuintes"), QString(), report, ui);
  expectLines(linesOf(report),
              {{1, u"01"_qs, u"unchanged"_qs, u"documento válido"_qs},
               {2, u"02"_qs, u"updated"_qs, u"documento '123' inválido: marcado INVALIDO"_qs},
               {3, u"03"_qs, u"unchanged"_qs, u"documento '1' inválido: já marcado INVALIDO"_qs},
               {4, u"04"_qs, u"not found"_qs, u"documento '12' inválido, da empresa 2: nenhum contribuinte"_qs},
               {5, u"05"_qs, u"updated"_qs, u"documento '9' inválido: marcado INVALIDO"_qs},
               {6, u"05"_qs, u"unchanged"_qs, u"documento '8' inválido, da empresa 2: já marcado INVALIDO"_qs},
               {7, u"05"_qs, u"unchanged"_qs, u"documento '7' inválido, da empresa 3: já marcado INVALIDO"_qs}},
              "audit");
  // With no sheet to count, the total is the length of the list of taxpayers.
  EXPECT_EQ(ui.progressCalls.front(), std::make_pair(0, 7));
  EXPECT_EQ(ui.progressCalls.back(), std::make_pair(7, 7));
}

TEST(OutcomeReportFiles, TextsThatASpreadsheetWouldRunOrSplitStayOneInertField) {
  QTemporaryDir dir;
  OutcomeReport report;
  // The key starts like a formula, and the detail holds a separator, a line break and quotes, the
  // three things that make a .csv field need quoting.
  report.add({.row = 2, .key = u"=HYPERLINK(\"x\")"_qs, .outcome = Outcome::Refused, .detail = u"a;b\nc \"d\""_qs});
  report.add({.row = 3, .key = u"-12"_qs, .outcome = Outcome::Updated, .detail = u"área 1 → 2"_qs});
  const QString path = dir.filePath(u"r.csv"_qs);
  report.save(path);
  // The detail of row 2 keeps its line break inside its quotes.
  const std::vector<Line> read = readCsv(path);
  ASSERT_EQ(read.size(), 2u);
  // The .csv puts an apostrophe before the key, so that a spreadsheet program takes it as text.
  // The "-12" of the next row gets one too.
  EXPECT_EQ(read[0].key, u"'=HYPERLINK(\"x\")"_qs);
  EXPECT_EQ(read[0].detail, u"a;b\nc \"d\""_qs);
  EXPECT_EQ(read[1].key, u"'-12"_qs);
  const QString xlsx = dir.filePath(u"r.xlsx"_qs);
  report.save(xlsx);
  const Workbook workbook(xlsx);
  // An .xlsx cell has a type of its own, so the text is stored as it is, without the apostrophe.
  EXPECT_EQ(workbook.text(u"B2"_qs), u"=HYPERLINK(\"x\")"_qs) << "a string cell, never a formula";
  EXPECT_EQ(workbook.text(u"B3"_qs), u"-12"_qs);

  // Every first character a spreadsheet program reads as the start of a
  // formula; a sign or a blank later in the text is left alone.
  const struct {
    QString key;
    QString inCsv;
  } keys[] = {{u"+55 11 2345"_qs, u"'+55 11 2345"_qs},
              {u"@SUM(A1)"_qs, u"'@SUM(A1)"_qs},
              {u"\tx"_qs, u"'\tx"_qs},
              {u"\rx"_qs, u"'\rx"_qs},
              {u"12+3@4-5=6"_qs, u"12+3@4-5=6"_qs},
              {u" =1"_qs, u" =1"_qs}};
  OutcomeReport formulas;
  // All get row 2: the report does not ask for different row numbers.
  for (const auto& k : keys) formulas.add({.row = 2, .key = k.key, .outcome = Outcome::Counted});
  const QString formulasPath = dir.filePath(u"formulas.csv"_qs);
  formulas.save(formulasPath);
  const std::vector<Line> formulaLines = readCsv(formulasPath);
  // Stops here if a record is missing, since the loop below reads by index.
  ASSERT_EQ(formulaLines.size(), std::size(keys));
  for (std::size_t i = 0; i < std::size(keys); ++i)
    EXPECT_EQ(formulaLines[i].key, keys[i].inCsv) << keys[i].key.toStdString();
}

// A report given a file before the run writes its rows as they come and
// keeps none of them when asked not to, but holds the last one back (the
// end of a run may still change it); the file it names is replaced only
// once the report is whole, with the very bytes a report saved at the end
// has.
TEST(OutcomeReportFiles, AStreamedReportReplacesItsFileOnlyWhenWholeWithTheBytesOfASavedOne) {
  QTemporaryDir dir;
  // Fills both reports with the same calls, so a difference in the files can come only from the
  // way they were written.
  const auto fill = [](OutcomeReport& report) {
    report.add({.row = 2, .key = u"=1+1"_qs, .outcome = Outcome::Updated, .detail = u"área 1 → 2"_qs});
    report.add({.row = 3, .key = u"3"_qs, .outcome = Outcome::Refused, .detail = u"a;b"_qs});
    report.add({.row = 4, .key = u"4"_qs, .outcome = Outcome::Created});
    // Turns row 4 from created to failed after it was added. A row already written out could not
    // be changed, which is why the last one is held back.
    report.changeLast(Outcome::Failed, u"the group's commit failed"_qs);
    // With rows left unread, the report ends in one more line, numbered one past the last row
    // read: 40 gives 41.
    report.summary().rowsNotRead = 7;
    report.summary().lastRowRead = 40;
  };
  for (const char* suffix : {"csv", "jsonl", "xlsx"}) {
    const QString path = dir.filePath(u"streamed."_qs + QLatin1StringView(suffix));
    const QString saved = dir.filePath(u"saved."_qs + QLatin1StringView(suffix));
    {
      // The target starts with other content, to show when it is replaced. The block closes the
      // file before the report opens its own.
      QFile old(path);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("what was there");
    }
    OutcomeReport kept;
    fill(kept);
    kept.save(saved);

    OutcomeReport streamed(OutcomeReport::Rows::LastOnly);
    // Has to come before the first row, since with LastOnly the earlier rows are not kept for a
    // later save.
    streamed.writeTo(path);
    fill(streamed);
    EXPECT_EQ(streamed.rows().size(), 1u) << suffix;
    // The counts follow the change too: row 4 has moved from created to failed.
    EXPECT_EQ(streamed.summary().count(Outcome::Failed), 1) << suffix;
    EXPECT_EQ(streamed.summary().count(Outcome::Created), 0) << suffix;
    EXPECT_EQ(fileBytes(path), "what was there") << suffix << ": untouched until the report is whole";
    // Writes the row held back and the closing line, and then puts the new file in the place of
    // the old one.
    streamed.finish();
    std::vector<Line> expected = {{2, u"=1+1"_qs, u"updated"_qs, {}},
                                        {3, u"3"_qs, u"refused"_qs, u"a;b"_qs},
                                        {4, u"4"_qs, u"failed"_qs, u"the group's commit failed"_qs},
                                        {41, {}, u"not read"_qs, u"7 rows after row 40 were not read"_qs}};
    const QString kind = QString::fromLatin1(suffix);
    if (kind == u"xlsx") {
      // Compared by its cells, where the two text formats below are compared byte by byte.
      expectLines(readXlsx(path), readXlsx(saved), suffix);
    } else {
      EXPECT_EQ(fileBytes(path), fileBytes(saved)) << suffix;
      std::vector<Line> read = kind == u"csv" ? readCsv(path) : readJsonl(path);
      // The apostrophe belongs to the .csv alone; the .jsonl has the key as it was given.
      if (kind == u"csv") expected[0].key = u"'=1+1"_qs;
      expectLines(read, expected, suffix);
    }
  }
  // The bytes of the .csv, as spreadsheet programs read them.
  EXPECT_EQ(fileBytes(dir.filePath(u"streamed.csv"_qs)),
            QByteArray("\xEF\xBB\xBFrow;key;outcome;detail\r\n2;'=1+1;updated;área 1 → 2\r\n3;3;refused;\"a;b\"\r\n"
                       "4;4;failed;the group's commit failed\r\n41;;not read;7 rows after row 40 were not read\r\n"));

  // A report dropped before it is whole (the run never started) leaves the
  // file as it was, and nothing beside it.
  const QString path = dir.filePath(u"streamed.jsonl"_qs);
  const QByteArray before = fileBytes(path);
  // Both reports go out of scope without finish(). Two rows are added so that the first is no
  // longer held back when the report is dropped.
  for (const char* name : {"streamed.jsonl", "streamed.xlsx"}) {
    OutcomeReport dropped(OutcomeReport::Rows::LastOnly);
    dropped.writeTo(dir.filePath(QString::fromLatin1(name)));
    dropped.add({.row = 2, .key = u"x"_qs, .outcome = Outcome::Created});
    dropped.add({.row = 3, .key = u"y"_qs, .outcome = Outcome::Created});
  }
  EXPECT_EQ(fileBytes(path), before);
  const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  // The streamed and the saved file in three formats. Hidden files are listed too, so a temporary
  // left behind would make it seven.
  EXPECT_EQ(files.size(), 6) << files.join(u' ').toStdString();
}

// A writer killed while it wrote an .xlsx left its temporary beside the
// target. The next writer there removes those whose writer is gone (their
// lock can be taken), and leaves one still written, a link of that name,
// and names not its own; its own temporary is locked while it writes.
TEST(OutcomeReportFiles, AnXlsxReportRemovesTheTemporariesOfWritersThatAreGone) {
  QTemporaryDir dir;
  // Makes an empty file, closed and without a lock, as a writer that is gone would leave it.
  const auto touch = [&dir](const char* name) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name;
  };
  // Asks for the lock through a descriptor of its own. flock ties a lock to one opening of the
  // file, so this conflicts with the report's lock even within the same process.
  const auto locked = [&dir](const QString& name) {
    const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << name.toStdString();
    // LOCK_NB makes the call fail at once where the lock is taken, instead of waiting. If it does
    // get the lock, closing the descriptor gives it back.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  };
  // The first two have six characters between the prefix and .xlsx and no lock, so they must go.
  // The others differ in one point: a lock held, another suffix, seven characters, or no prefix.
  for (const char* name : {".conversor-Ab12Cd.xlsx", ".conversor-zzzzzz.xlsx", ".conversor-held01.xlsx",
                           ".conversor-Ab12Cd.xls", ".conversor-1234567.xlsx", "victim.xlsx"})
    touch(name);
  // The link has a fitting name but leads to a file that is no temporary; both the link and its
  // target must stay.
  ASSERT_TRUE(QFile::link(dir.filePath(u"victim.xlsx"_qs), dir.filePath(u".conversor-link00.xlsx"_qs)));
  // Kept open to the end of the test, because closing the descriptor would release the lock.
  const int held = ::open(QFile::encodeName(dir.filePath(u".conversor-held01.xlsx"_qs)).constData(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);  // a writer still at work

  OutcomeReport report(OutcomeReport::Rows::LastOnly);
  report.writeTo(dir.filePath(u"report.xlsx"_qs));
  report.add({.row = 2, .key = u"x"_qs, .outcome = Outcome::Created});
  // What must outlive the clean-up; the two unlocked temporaries are missing from this list.
  const QStringList before = {u".conversor-1234567.xlsx"_qs, u".conversor-Ab12Cd.xls"_qs,
                              u".conversor-held01.xlsx"_qs, u".conversor-link00.xlsx"_qs, u"victim.xlsx"_qs};
  QStringList writing = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  // Takes the known names out, so that what is left can only be the new report's own temporary.
  for (const QString& name : before) EXPECT_TRUE(writing.removeOne(name)) << name.toStdString();
  ASSERT_EQ(writing.size(), 1) << writing.join(u' ').toStdString();
  EXPECT_TRUE(writing[0].startsWith(u".conversor-"_qs)) << writing[0].toStdString();
  EXPECT_TRUE(locked(writing[0])) << "its own temporary is locked while it is written";
  // The temporary becomes report.xlsx, so no extra name may remain in the listing below.
  report.finish();
  QStringList after = before + QStringList{u"report.xlsx"_qs};
  after.sort();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), after);
  ::close(held);
}

// Where a report cannot go is known before the run: a missing folder, a
// folder's own name, a place nobody may write in (as root, too).
TEST(OutcomeReportFiles, APlaceThatCannotTakeTheReportIsRefusedBeforeAnyRow) {
  QTemporaryDir dir;
  struct Case {
    QString path;
    // The start of the reason. An empty one accepts any wording, for a refusal that comes from the
    // system.
    QString why;
  };
  for (const char* suffix : {"csv", "xlsx", "jsonl"}) {
    const QString s = QString::fromLatin1(suffix);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder."_qs + s));
    // A link to a device has an ordinary name, so the target has to be looked at and not just the
    // path.
    ASSERT_TRUE(QFile::link(u"/dev/null"_qs, dir.filePath(u"device."_qs + s)));
    // The last case lies in /proc, where no user can create a file. File permissions would not do,
    // since root passes them.
    const Case cases[] = {{dir.filePath(u"missing/report."_qs + s), u"its folder does not exist"_qs},
                          {dir.filePath(u"folder."_qs + s), u"it is a folder"_qs},
                          {dir.filePath(u"device."_qs + s), u"it is not a regular file"_qs},
                          {u"/proc/self/report."_qs + s, {}}};
    for (const Case& c : cases) {
      // A fresh report for each path, so that a refused one leaves nothing behind for the next
      // case.
      OutcomeReport report;
      try {
        report.writeTo(c.path);
        // Reached only if no error was thrown; without it, an accepted path would pass unnoticed.
        ADD_FAILURE() << c.path.toStdString() << " taken";
      } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(u"Cannot write the report "_qs + c.path + u": "_qs + c.why))
            << e.message().toStdString();
      }
    }
  }
}

// The summary in the user's language, its numbers in the locale's form:
// the Brazilian one the operators compare with the routines' own texts, and
// English.
TEST(RunSummaryText, BothLanguagesAndTheTotalsThatHappened) {
  struct Case {
    const char* name;
    RunSummary summary;
    QString english;
    QString portuguese;
  };
  // 9998 rows in 1624 ms give 1.6 s and 6,156 rows/s: the rate comes from the exact time, since
  // the rounded one would give 6,249.
  RunSummary big{.rowsRead = 9998, .elapsedMs = 1624};
  big.byOutcome[int(Outcome::Updated)] = 3333;
  big.byOutcome[int(Outcome::Created)] = 3333;
  big.byOutcome[int(Outcome::Counted)] = 3332;
  // With no time measured there is nothing to divide by, so the sentence leaves the rate out.
  RunSummary dry{.rowsRead = 1, .elapsedMs = 0, .dryRun = true};
  dry.byOutcome[int(Outcome::NotFound)] = 1;
  // 8 rows in half a second give 16 rows/s. With a 1 in each place, every word of the sentence has
  // to be singular.
  RunSummary oneOfEach{.rowsRead = 8, .elapsedMs = 500, .failed = true};
  for (int& n : oneOfEach.byOutcome) n = 1;
  // 61260 ms is rounded to 61.3 s, and 8 rows in that time give a rate that rounds to 0 but is
  // still shown.
  RunSummary lost{.rowsRead = 8, .elapsedMs = 61260, .failed = true, .nothingKept = true};
  for (Outcome outcome : {Outcome::NotFound, Outcome::Refused, Outcome::Failed, Outcome::Unchanged})
    lost.byOutcome[int(outcome)] = 2;
  RunSummary cut = big;
  // The count of unread rows is grouped, 40,002, while the row number 9999 is written plainly, as
  // a spreadsheet shows it.
  cut.rowsNotRead = 40002;
  cut.lastRowRead = 9999;
  // One row read and one not: both nouns and the verb have to be singular.
  RunSummary oneCut{.rowsRead = 1, .elapsedMs = 0, .dryRun = true, .rowsNotRead = 1, .lastRowRead = 40};
  oneCut.byOutcome[int(Outcome::Skipped)] = 1;
  // The first four outcomes appear even when they are 0, and the other four only when they
  // happened.
  const Case cases[] = {
      {"the operators' example", big,
       u"9,998 rows: 3,333 updated, 3,333 created, 3,332 counted, 0 skipped; 1.6 s (6,156 rows/s)"_qs,
       u"9.998 linhas: 3.333 atualizadas, 3.333 criadas, 3.332 contadas, 0 ignoradas; 1,6 s (6.156 linhas/s)"_qs},
      {"a dry run, too quick to time", dry,
       u"1 row: 0 updated, 0 created, 0 counted, 0 skipped, 1 not found; 0.0 s; dry run: nothing was written"_qs,
       u"1 linha: 0 atualizadas, 0 criadas, 0 contadas, 0 ignoradas, 1 não encontrada; 0,0 s; "
       u"simulação: nada foi gravado"_qs},
      {"one of each, every word singular", oneOfEach,
       u"8 rows: 1 updated, 1 created, 1 counted, 1 skipped, 1 not found, 1 refused, 1 failed, 1 unchanged; "
       u"0.5 s (16 rows/s); stopped by an error"_qs,
       u"8 linhas: 1 atualizada, 1 criada, 1 contada, 1 ignorada, 1 não encontrada, 1 recusada, 1 com erro, "
       u"1 sem alteração; 0,5 s (16 linhas/s); interrompida por erro"_qs},
      {"a run whose transaction was lost", lost,
       u"8 rows: 0 updated, 0 created, 0 counted, 0 skipped, 2 not found, 2 refused, 2 failed, 2 unchanged; "
       u"61.3 s (0 rows/s); stopped by an error, nothing was written"_qs,
       u"8 linhas: 0 atualizadas, 0 criadas, 0 contadas, 0 ignoradas, 2 não encontradas, 2 recusadas, 2 com erro, "
       u"2 sem alteração; 61,3 s (0 linhas/s); interrompida por erro, nada foi gravado"_qs},
      {"rows past the last row read", cut,
       u"9,998 rows: 3,333 updated, 3,333 created, 3,332 counted, 0 skipped; 1.6 s (6,156 rows/s); "
       u"40,002 rows after row 9999 were not read"_qs,
       u"9.998 linhas: 3.333 atualizadas, 3.333 criadas, 3.332 contadas, 0 ignoradas; 1,6 s (6.156 linhas/s); "
       u"40.002 linhas depois da linha 9999 não foram lidas"_qs},
      {"one row past it, in a dry run", oneCut,
       u"1 row: 0 updated, 0 created, 0 counted, 1 skipped; 0.0 s; 1 row after row 40 was not read; "
       u"dry run: nothing was written"_qs,
       u"1 linha: 0 atualizadas, 0 criadas, 0 contadas, 1 ignorada; 0,0 s; 1 linha depois da linha 40 não foi lida; "
       u"simulação: nada foi gravado"_qs},
  };
  // Both locales are named here, so the result does not depend on the settings of the machine.
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale brazilian(QLocale::Portuguese, QLocale::Brazil);
  for (const Case& c : cases) EXPECT_EQ(c.summary.text(english), c.english) << c.name;
  {
    // The translation lasts as long as this object, hence the block. It supplies the words, while
    // the locale passed to text() sets the form of the numbers.
    const test::BrazilianPortuguese portuguese;
    ASSERT_TRUE(portuguese.installed());
    for (const Case& c : cases) EXPECT_EQ(c.summary.text(brazilian), c.portuguese) << c.name;
  }
  EXPECT_EQ(cases[0].summary.text(english), cases[0].english) << "English again once the translation is gone";
}

}  // namespace
