// The failed-rows workbook as a copy: every cell of a failing row reads
// back through our own readers as the source's did, whatever it holds, and
// the rows are copied only from the workbook the run read.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "routines/FailedRows.h"
#include "routines/RunLog.h"
#include "support/Workbooks.h"
#include "util/Error.h"
#include "workbook/Workbook.h"

using namespace conversor;

namespace {

// What a routine reads of a cell: its text, or the error it ends by.
QString shown(const Workbook& workbook, int row, int column) {
  try {
    return workbook.text(row, column);
  } catch (const CellValueError& e) {
    return u"error "_qs + e.errorValue();
  }
}

// Every row from `firstRow` on, failed with a reason of its own.
std::vector<RowOutcome> allFailed(int firstRow, int lastRow) {
  std::vector<RowOutcome> outcomes;
  for (int row = firstRow; row <= lastRow; ++row)
    outcomes.push_back({row, {}, Outcome::Failed, QStringLiteral("motivo %1").arg(row)});
  return outcomes;
}

QString fixture(const char* name) { return QStringLiteral(CONVERSOR_SOURCE_DIR "/tests/routines/fixtures/") + QLatin1StringView(name); }

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class FailedRowsCopy : public ::testing::Test {
 protected:
  QString file(const QString& name) const { return dir_.path() + u'/' + name; }
  QTemporaryDir dir_;
};

// Each source's rows, all failed, copied and read back cell by cell.
TEST_F(FailedRowsCopy, EveryCellReadsBackAsTheSourceShowedIt) {
  // A sheet that uses XFD, the last column a sheet has.
  QByteArray wide = "INSCRICAO;AREA" + QByteArray(16381, ';') + ";FIM\n";
  wide += "1;40" + QByteArray(16382, ';') + "\n";
  wide += "2;abc" + QByteArray(16381, ';') + ";xfd\n";
  writeFile(file(u"wide.csv"_qs), wide);
  // Texts a writer could take for something else: a formula, the
  // format's escapes of characters (_xHHHH_), a byte-order mark.
  const QStringList texts = {u"=1+1"_qs,       u"=A1"_qs,          u"_x0041_"_qs,  u"a_x0041_x0042_b"_qs,
                             u"_x005F_"_qs,    u"q_x00e9_"_qs,     u"_x004_"_qs,   u"\uFEFFinício"_qs,
                             u"tab\there"_qs,  u"linha\nnova"_qs,  u"#N/A"_qs,     u"  "_qs};
  std::vector<test::FixtureCell> cells = {{u"A1"_qs, u"INSCRICAO"_qs}, {u"B1"_qs, u"AREA"_qs}};
  for (int i = 0; i < texts.size(); ++i) {
    cells.push_back({QStringLiteral("A%1").arg(i + 2), double(i + 1)});
    cells.push_back({QStringLiteral("B%1").arg(i + 2), texts[i]});
    cells.push_back({QStringLiteral("C%1").arg(i + 2), 1234.5 + i});
  }
  test::writeWorkbook(file(u"texts.xls"_qs), cells);

  struct Case {
    QString source;
    int reasonColumn;  // -1: on a sheet of its own
  } const cases[] = {
      {file(u"wide.csv"_qs), -1},
      // Numbers an .xls holds and the workbook format does not: +Inf, NaN.
      {fixture("failed-rows-not-finite.xls"), 3},
      {file(u"texts.xls"_qs), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    const Workbook source(c.source);
    const int lastRow = source.sheet().lastRow();
    const QString copyPath = file(u"failed.xlsx"_qs);
    const FailedRowsSource from{c.source, workbookHash(c.source), 2, 1};
    const std::vector<RowOutcome> outcomes = allFailed(2, lastRow);
    ASSERT_EQ(saveFailedRows(from, outcomes, copyPath), lastRow - 1);
    const Workbook copy(copyPath);
    ASSERT_EQ(copy.sheet().lastRow(), lastRow);
    for (int row = 1; row <= lastRow; ++row) {
      const int columns = source.sheet().columnCount(row);
      if (c.reasonColumn < 0) {
        EXPECT_EQ(copy.sheet().columnCount(row), columns) << row;
      }
      for (int column = 0; column < columns; ++column)
        EXPECT_EQ(shown(copy, row, column), shown(source, row, column)) << CellAddress{row, column}.toString().toStdString();
      if (c.reasonColumn >= 0) {
        EXPECT_EQ(copy.text(row, c.reasonColumn), row == 1 ? u"Motivo"_qs : QStringLiteral("motivo %1").arg(row));
      }
    }
  }
}

// The source changed after the run began: no rows of another file beside
// the run's reasons.
TEST_F(FailedRowsCopy, AWorkbookChangedSinceTheRunIsRefused) {
  const QString workbook = file(u"survey.xls"_qs);
  test::writeWorkbook(workbook, {{u"A1"_qs, u"INSCRICAO"_qs}, {u"A2"_qs, 10.0}, {u"A3"_qs, 20.0}});
  const FailedRowsSource from{workbook, workbookHash(workbook), 2, 1};
  const std::vector<RowOutcome> outcomes = allFailed(3, 3);

  // The same bytes written again are the same workbook.
  QFile original(workbook);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray bytes = original.readAll();
  original.close();
  writeFile(workbook, bytes);
  EXPECT_EQ(saveFailedRows(from, outcomes, file(u"same.xlsx"_qs)), 1);
  EXPECT_EQ(Workbook(file(u"same.xlsx"_qs)).text(u"A2"_qs), u"20"_qs);

  test::writeWorkbook(workbook, {{u"A1"_qs, u"INSCRICAO"_qs}, {u"A2"_qs, 50010.0}, {u"A3"_qs, 50020.0}});
  const QString path = file(u"changed.xlsx"_qs);
  try {
    saveFailedRows(from, outcomes, path);
    ADD_FAILURE() << "the failed rows of a changed workbook were written";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Cannot write the failed rows to %1: the workbook %2 changed after the run "
                                          "read it; run the routine on it again to find its failed rows")
                               .arg(path, workbook));
  }
  EXPECT_FALSE(QFile::exists(path));
  // Gone since is changed too.
  ASSERT_TRUE(QFile::remove(workbook));
  EXPECT_THROW(saveFailedRows(from, outcomes, path), Error);
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
