// "Motivo" in a failed-rows workbook is never read as data: every routine of
// the roster names the last column it reads, reads none past it, and runs
// its mended failed rows as it runs the same rows without the reasons.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "routines/FailedRows.h"
#include "routines/Routine.h"
#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"
#include "workbook/Workbook.h"

using namespace conversor;
using conversor::test::FixtureCell;

namespace {

QString text(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

int lastColumnOf(const Routine& routine) {
  return CellAddress::parse(routine.lastColumn.toString() + u'1').column;
}

class FailedRowsRoster : public test::DatabaseTest {
 protected:
  QString file(const QString& name) const { return dir_.path() + u'/' + name; }
  // The rows a dry run gave, with the error it ended by: the whole of what
  // the routine made of a workbook, the database left as it was.
  static QStringList dryRun(const Routine& routine, const QString& workbook) {
    OutcomeReport report(OutcomeReport::Rows::Kept);
    RunOptions options;
    options.dryRun = true;
    options.maxErrors = 0;
    options.report = &report;
    test::RecordingFrontEnd ui;
    QStringList lines;
    db::Connection connection(database().settings());
    try {
      runRoutine(routine, workbook, connection, ui, options);
    } catch (const RunError& e) {
      lines << u"error: "_qs + e.message();
    }
    connection.detach();
    for (const RowOutcome& row : report.rows())
      lines << QStringLiteral("%1|%2|%3|%4").arg(row.row).arg(row.key).arg(int(row.outcome)).arg(row.detail);
    return lines;
  }

  QTemporaryDir dir_;
};

// An error value in the column after the last a routine names: a routine
// that reads it fails the row, naming the value.
TEST_F(FailedRowsRoster, NoRoutineReadsPastTheLastColumnItNames) {
  for (const Routine& routine : allRoutines()) {
    if (!routine.readsWorkbook()) {
      EXPECT_TRUE(routine.lastColumn.isEmpty()) << routine.name;
      continue;
    }
    SCOPED_TRACE(std::string(routine.name));
    ASSERT_FALSE(routine.lastColumn.isEmpty());
    const int last = lastColumnOf(routine);
    std::vector<FixtureCell> cells;
    for (int row = routine.firstRow; row < routine.firstRow + 3; ++row) {
      for (int column = 0; column <= last; ++column) cells.push_back({CellAddress{row, column}.toString(), double(row)});
      cells.push_back({CellAddress{row, last + 1}.toString(), u"#N/A"_qs});
    }
    const QString workbook = file(text(routine.name) + u".xlsx"_qs);
    test::writeWorkbook(workbook, cells);
    const QStringList lines = dryRun(routine, workbook);
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines) EXPECT_FALSE(line.contains(u"#N/A"_qs)) << line.toStdString();
  }
}

// Rows that fill fewer columns than the routine reads, the third of them
// not failed: the failed-rows workbook, run as it is, gives what the same
// rows give without "Motivo".
TEST_F(FailedRowsRoster, TheReasonsChangeNothingWhenTheFailedRowsRunAgain) {
  for (const Routine& routine : allRoutines()) {
    if (!routine.readsWorkbook()) continue;
    SCOPED_TRACE(std::string(routine.name));
    const int last = lastColumnOf(routine);
    const int used = std::max(1, last);  // columns A.. that the rows fill
    const int headings = routine.firstRow - 1;
    const auto rowCells = [&](int sourceRow, int at, std::vector<FixtureCell>& cells) {
      for (int column = 0; column < used; ++column)
        cells.push_back({CellAddress{at, column}.toString(), QStringLiteral("%1").arg(sourceRow * 10 + column)});
    };
    std::vector<FixtureCell> all, failedOnly;
    for (int row = 1; row <= headings; ++row) {
      all.push_back({CellAddress{row, 0}.toString(), u"TITULO"_qs});
      failedOnly.push_back({CellAddress{row, 0}.toString(), u"TITULO"_qs});
    }
    const std::vector<int> failedRows = {routine.firstRow, routine.firstRow + 1, routine.firstRow + 3};
    for (int row = routine.firstRow; row <= routine.firstRow + 3; ++row) rowCells(row, row, all);
    for (std::size_t i = 0; i < failedRows.size(); ++i) rowCells(failedRows[i], routine.firstRow + int(i), failedOnly);
    const QString workbook = file(text(routine.name) + u".xls"_qs);
    const QString withoutReasons = file(text(routine.name) + u"-rows.xls"_qs);
    test::writeWorkbook(workbook, all);
    test::writeWorkbook(withoutReasons, failedOnly);

    const FailedRowsSource from = failedRowsSource(routine, workbook);
    std::vector<RowOutcome> outcomes;
    for (int row : failedRows) outcomes.push_back({row, {}, Outcome::Failed, QStringLiteral("motivo@%1").arg(row)});
    const QString mended = file(text(routine.name) + u"-failed.xlsx"_qs);
    ASSERT_EQ(saveFailedRows(from, outcomes, mended), 3);

    // After the routine's last column and the sheet's.
    const int reasonColumn = std::max(last + 1, used);
    const Workbook failed(mended);
    if (headings > 0) {
      EXPECT_EQ(failed.text(headings, reasonColumn), u"Motivo"_qs);
    }
    EXPECT_EQ(failed.text(routine.firstRow, reasonColumn), QStringLiteral("motivo@%1").arg(routine.firstRow));
    EXPECT_EQ(dryRun(routine, mended), dryRun(routine, withoutReasons));
  }
}

// The fault as it was met: a contact sheet using B to E got "Motivo" in F,
// which the routine reads as the third address.
TEST_F(FailedRowsRoster, AMendedContactSheetStoresNoReasonAsAnAddress) {
  database().exec(u"DELETE FROM CADCONTATOS"_qs);
  database().exec(u"DELETE FROM CLIENTES"_qs);
  database().exec(u"INSERT INTO CLIENTES (CODCLI, CADASTRO) VALUES (7, '12345678909')"_qs);
  const Routine& routine = *findRoutine(u"Email");
  const QString workbook = file(u"contatos.xls"_qs);
  test::writeWorkbook(workbook, {{u"B1"_qs, u"CPF"_qs},
                                 {u"E1"_qs, u"EMAIL2"_qs},
                                 {u"B2"_qs, u"12345678909"_qs},
                                 {u"C2"_qs, u"Ana"_qs},
                                 {u"D2"_qs, u"d@x"_qs},
                                 {u"E2"_qs, u"e@x"_qs}});
  const std::vector<RowOutcome> outcomes = {{2, {}, Outcome::Failed, u"contato recusado"_qs}};
  const QString mended = file(u"contatos-failed.xlsx"_qs);
  ASSERT_EQ(saveFailedRows(failedRowsSource(routine, workbook), outcomes, mended), 1);
  EXPECT_EQ(Workbook(mended).text(u"H1"_qs), u"Motivo"_qs);

  db::Connection connection(database().settings());
  test::RecordingFrontEnd ui;
  EXPECT_EQ(runRoutine(routine, mended, connection, ui), 1);
  connection.detach();
  EXPECT_EQ(database().value(u"SELECT EMAIL FROM CADCONTATOS"_qs), u"d@x;e@x"_qs);
}

}  // namespace
