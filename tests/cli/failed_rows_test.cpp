// One pass over a survey with bad rows scattered through it: the dry run
// lists exactly those rows and leaves the database as it was, and the
// failed-rows workbook, once mended and run for real after the good rows,
// gives the tables a clean run of the whole mended survey gives.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <set>

#include "db/Database.h"
#include "support/RunProgram.h"
#include "support/RefusingSurvey.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"
#include "workbook/Workbook.h"

using namespace conversor;

namespace {

// What the survey routine writes, without the codes that generators give
// (a different order of runs draws them differently).
QString tablesOf(const QString& path) {
  db::ConnectionSettings settings;
  settings.database = path;
  db::Connection connection(settings);
  const char* selects[] = {
      "select COD_IPT, TOTAREAS_EDIF_IPT, LOGIN_ALT_IPT from IP_CAD_IPTU order by COD_IPT",
      "select COD_IPT_ARE, TP_ARE, COD_ZNA_ARE, TP_ZNA_ARE, DESCRI_ARE, DTA_CONSTRU_ARE, MEDIDA_ARE, AUTAREAE_ARE, "
      "NAUTAREAE_ARE, ARETER_ARE, LOGIN_INC_ARE, DTA_INC_ARE, LOGIN_ALT_ARE from IP_CAD_AREAS order by 1, 2, 7",
      "select a.COD_IPT_ARE, r.TP_ARE_REL, r.COD_CRT_REL, r.COD_DCR_REL, r.QTD_REL, r.COD_IPT_REL from IP_REL_AREAS r "
      "join IP_CAD_AREAS a on a.COD_ARE = r.COD_ARE_REL order by 1, 2, 3, 4",
      "select COD_IPT_IHA, CAMPO_IHA, VALOR_ANT_IHA, VALOR_AUT_IHA, LOGIN_ALT_IHA from IP_HIS_ALTERACOES "
      "order by 1, 2, 3, 4",
  };
  QStringList lines;
  for (const char* sql : selects) {
    db::Statement& select = connection.statement(QString::fromLatin1(sql));
    const int fields = int(select.fieldNames().size());
    for (select.open(); !select.eof(); select.next()) {
      QStringList values;
      for (int i = 0; i < fields; ++i) values << select.textAt(i);
      lines << values.join(u'|');
    }
    select.close();
    lines << QStringLiteral("--");
  }
  return lines.join(u'\n');
}

class FailedRowsTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    for (const char* table : {"IP_REL_AREAS", "IP_CAD_AREAS", "IP_CAD_IPTU", "IP_HIS_ALTERACOES"})
      database().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
  }
  QString file(const QString& name) const { return database().folder() + u'/' + name; }
  QString copyOfDatabase(const QString& name) const {
    const QString copy = file(name);
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(database().path(), copy));
    return copy;
  }
  test::ProgramRun run(QStringList arguments, const QString& databasePath) const {
    arguments.prepend(u"RecadastramentoTabirana"_qs);
    arguments.prepend(u"run"_qs);
    arguments << u"--database"_qs << databasePath << u"--no-run-log"_qs;
    return test::runConversor(arguments, database().folder());
  }
};

// Row r is property r - 1. Odd properties have one built area (updated),
// even ones none (created), property 5 two (left to be counted). An area of
// 666 is refused by the database.
TEST_F(FailedRowsTest, ASimulationListsEveryFailingRowAndItsWorkbookMendsTheRun) {
  test::seedRefusingSurvey(database());
  // Rows 4 and 10 are not numbers; rows 8 (an update) and 13 (a new area)
  // are refused by the database.
  const std::map<int, QString> bad = {{4, u"abc"_qs}, {8, u"666"_qs}, {10, u"x9"_qs}, {13, u"666"_qs}};
  const std::map<int, QString> mended = {{4, u"31"_qs}, {8, u"71,5"_qs}, {10, u"91"_qs}, {13, u"121"_qs}};
  const auto survey = [&](const std::map<int, QString>& replaced, bool leaveOutReplaced) {
    std::vector<test::FixtureCell> cells = {{u"A1"_qs, u"INSCRICAO"_qs}, {u"B1"_qs, u"AREA"_qs}, {u"C1"_qs, u"OBS"_qs}};
    for (int row = 2; row <= 13; ++row) {
      const auto found = replaced.find(row);
      if (found != replaced.end() && leaveOutReplaced) continue;
      cells.push_back({QStringLiteral("A%1").arg(row), double(row - 1)});
      cells.push_back({QStringLiteral("B%1").arg(row),
                       found != replaced.end() ? found->second : QStringLiteral("%1,25").arg(40 + row)});
      if (row % 3 == 0) cells.push_back({QStringLiteral("C%1").arg(row), QStringLiteral("visita %1").arg(row)});
    }
    return cells;
  };
  const QString workbook = file(u"survey.xls"_qs);
  test::writeWorkbook(workbook, survey(bad, false));
  database().detach();
  const QString before = tablesOf(database().path());
  const QString forClean = copyOfDatabase(u"clean.fdb"_qs);
  const QString forMended = copyOfDatabase(u"mended.fdb"_qs);

  const QString failedRows = file(u"failed.xlsx"_qs);
  const QString report = file(u"report.jsonl"_qs);
  const auto dry = run({workbook, u"--dry-run"_qs, u"--failed-rows"_qs, failedRows, u"--report"_qs, report},
                       database().path());
  EXPECT_EQ(dry.exitCode, 1) << dry.err.toStdString();
  EXPECT_EQ(tablesOf(database().path()), before);
  const QStringList lines = dry.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5) << dry.out.toStdString();  // four rows and the closing text
  int i = 0;
  // A value that is not a number names its cell; a refusal of the engine
  // names the row alone, as a real run does.
  for (const auto& [row, value] : bad) {
    const bool refused = row == 8 || row == 13;
    EXPECT_TRUE(lines[i++].endsWith((refused ? QStringLiteral(" (row %1 of %2)") : QStringLiteral(" (row %1, cell B%1 of %2)"))
                                        .arg(row)
                                        .arg(workbook)))
        << lines[i - 1].toStdString();
  }
  EXPECT_TRUE(lines[1].contains(u"area refused"_qs)) << lines[1].toStdString();
  EXPECT_TRUE(dry.err.contains(u"4 failed"_qs)) << dry.err.toStdString();

  // The first line is the text a real run stops with.
  const auto real = run({workbook, u"--failed-rows"_qs, file(u"stopped.xlsx"_qs)}, copyOfDatabase(u"real.fdb"_qs));
  EXPECT_EQ(real.exitCode, 1);
  EXPECT_EQ(real.err.section(u'\n', 0, 0), lines[0]);
  EXPECT_EQ(Workbook(file(u"stopped.xlsx"_qs)).text(u"A2"_qs), u"3"_qs);
  EXPECT_EQ(Workbook(file(u"stopped.xlsx"_qs)).sheet().lastRow(), 2);

  std::set<int> failed;
  QFile reportFile(report);
  ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
  for (const QByteArray& line : reportFile.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (object[u"outcome"_qs].toString() == u"failed") failed.insert(object[u"row"_qs].toInt());
  }
  EXPECT_EQ(failed, (std::set<int>{4, 8, 10, 13}));

  // The failed rows under the heading, as read, their reason after column C.
  const Workbook failedBook(failedRows);
  EXPECT_EQ(failedBook.sheet().lastRow(), 5);
  EXPECT_EQ(failedBook.text(u"A1"_qs), u"INSCRICAO"_qs);
  EXPECT_EQ(failedBook.text(u"D1"_qs), u"Motivo"_qs);
  i = 2;
  for (const auto& [row, value] : bad) {
    EXPECT_EQ(failedBook.text(i, 0), QString::number(row - 1));
    EXPECT_EQ(failedBook.text(i, 1), value);
    EXPECT_EQ(failedBook.text(i, 2), row % 3 == 0 ? QStringLiteral("visita %1").arg(row) : QString());
    EXPECT_FALSE(failedBook.text(i, 3).isEmpty());
    ++i;
  }
  EXPECT_TRUE(failedBook.text(u"D2"_qs).startsWith(u"B4: "_qs)) << failedBook.text(u"D2"_qs).toStdString();

  // Mended by the operator: each bad cell given a good value, the rest of
  // the file as it came.
  std::vector<test::FixtureCell> mendedCells;
  for (int row = 1; row <= failedBook.sheet().lastRow(); ++row) {
    for (int column = 0; column < 4; ++column) {
      const QString text = failedBook.text(row, column);
      if (text.isEmpty()) continue;
      const QString address = CellAddress{row, column}.toString();
      if (row > 1 && column == 1) {
        mendedCells.push_back({address, mended.at(std::next(bad.begin(), row - 2)->first)});
      } else {
        mendedCells.push_back({address, text});
      }
    }
  }
  const QString mendedBook = file(u"mended.xlsx"_qs);
  test::writeWorkbook(mendedBook, mendedCells);
  const QString goodRows = file(u"good.xls"_qs);
  test::writeWorkbook(goodRows, survey(bad, true));
  const auto good = run({goodRows}, forMended);
  EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
  const auto rest = run({mendedBook}, forMended);
  EXPECT_EQ(rest.exitCode, 0) << rest.err.toStdString();

  const QString wholeMended = file(u"whole.xls"_qs);
  test::writeWorkbook(wholeMended, survey(mended, false));
  const auto clean = run({wholeMended}, forClean);
  EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
  const QString expected = tablesOf(forClean);
  EXPECT_NE(expected, before);
  EXPECT_EQ(tablesOf(forMended), expected);
}

TEST_F(FailedRowsTest, TheMostFailedRowsAndTheOptionsRefused) {
  const QString workbook = file(u"bad.xls"_qs);
  std::vector<test::FixtureCell> cells;
  for (int row = 2; row <= 9; ++row) {
    cells.push_back({QStringLiteral("A%1").arg(row), double(row)});
    cells.push_back({QStringLiteral("B%1").arg(row), u"not a number"_qs});
  }
  test::writeWorkbook(workbook, cells);
  for (int p = 2; p <= 9; ++p)
    database().exec(u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) values (1, ?)"_qs,
                    {QStringLiteral("%1").arg(p, 9, 10, QLatin1Char('0'))});
  database().detach();

  const auto stopped = run({workbook, u"--dry-run"_qs, u"--max-errors"_qs, u"3"_qs}, database().path());
  EXPECT_EQ(stopped.exitCode, 1);
  EXPECT_EQ(stopped.out.count(u'\n'), 3) << stopped.out.toStdString();
  EXPECT_TRUE(stopped.err.startsWith(u"The dry run stopped after 3 failed rows, the most it lists\n"_qs))
      << stopped.err.toStdString();
  const auto unlimited = run({workbook, u"--dry-run"_qs, u"--max-errors"_qs, u"0"_qs}, database().path());
  EXPECT_EQ(unlimited.exitCode, 1);
  EXPECT_EQ(unlimited.out.count(u'\n'), 9) << unlimited.out.toStdString();  // and the closing text

  struct Refused {
    QStringList arguments;
    QString error;
  } const refused[] = {
      {{u"--max-errors"_qs, u"-1"_qs}, u"--max-errors takes a number, 0 or more"_qs},
      {{u"--failed-rows"_qs, file(u"rows.csv"_qs)}, QStringLiteral("The failed rows %1 need a name ending in .xlsx").arg(file(u"rows.csv"_qs))},
  };
  // Named through a link, the workbook the run reads is not replaced.
  ASSERT_TRUE(QFile::link(workbook, file(u"link.xlsx"_qs)));
  const QByteArray workbookBytes = [&] {
    QFile f(workbook);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  const auto overInput = run({workbook, u"--dry-run"_qs, u"--failed-rows"_qs, file(u"link.xlsx"_qs)}, database().path());
  EXPECT_EQ(overInput.exitCode, 2);
  EXPECT_TRUE(overInput.err.startsWith(QStringLiteral("The failed rows %1 would replace the workbook of this run")
                                           .arg(file(u"link.xlsx"_qs))))
      << overInput.err.toStdString();
  QFile after(workbook);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), workbookBytes);
  for (const Refused& r : refused) {
    const auto result = run(QStringList{workbook} + r.arguments, database().path());
    EXPECT_EQ(result.exitCode, 2) << r.error.toStdString();
    EXPECT_TRUE(result.err.startsWith(r.error + u'\n')) << result.err.toStdString();
  }
  const auto noWorkbook = test::runConversor({u"run"_qs, u"VerificaContribuintes"_qs, u"--database"_qs, database().path(),
                                              u"--failed-rows"_qs, file(u"rows.xlsx"_qs)},
                                             database().folder());
  EXPECT_EQ(noWorkbook.exitCode, 2);
  EXPECT_TRUE(noWorkbook.err.startsWith(u"--failed-rows is for routines that read a workbook\n"_qs)) << noWorkbook.err.toStdString();
}

}  // namespace
