// The run command's operator options: a dry run leaves the database as it
// was and says what a real run says; the report and the closing summary.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "db/Database.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;

namespace {

// Every row of every table of the database at `path`, in an order of its
// own: two databases with the same rows give the same text.
QStringList everyRow(const QString& path) {
  db::ConnectionSettings settings;
  settings.database = path;
  db::Connection connection(settings);
  QStringList tables;
  db::Statement& list = connection.statement(QStringLiteral(
      "select trim(rdb$relation_name) as name from rdb$relations where rdb$system_flag = 0 and rdb$view_blr is null"));
  for (list.open(); !list.eof(); list.next()) tables << list.text(u"name");
  list.close();
  QStringList rows;
  for (const QString& table : tables) {
    db::Statement& select = connection.statement(QStringLiteral("select * from %1").arg(table));
    const int fields = int(select.fieldNames().size());
    for (select.open(); !select.eof(); select.next()) {
      QStringList values{table};
      for (int i = 0; i < fields; ++i) values << select.textAt(i);
      rows << values.join(u'|');
    }
    select.close();
  }
  rows.sort();
  return rows;
}

class DryRunTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    for (const char* table : {"IP_REL_AREAS", "IP_CAD_AREAS", "IP_CAD_IPTU", "IP_HIS_ALTERACOES", "LI_CNAE"})
      database().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
  }
  QString file(const QString& name) const { return database().folder() + u'/' + name; }
};

struct Case {
  const char* name;
  const char* routine;
  QStringList seed;
  std::vector<test::FixtureCell> cells;
  int exitCode;
  QString out;
};

TEST_F(DryRunTest, LeavesEveryTableAsItWasAndSaysWhatARealRunSays) {
  const QString property = QStringLiteral("insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) values (1, '%1')");
  const QString builtArea = QStringLiteral(
      "insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, MEDIDA_ARE, AUTAREAE_ARE) "
      "values (1, %1, 'E', '%2', '00001', 100, 100)");
  const Case cases[] = {
      {"grouped, two areas", "RecadastramentoTabirana",
       {property.arg(u"000000001"), builtArea.arg(u"900001", u"000000001"), builtArea.arg(u"900002", u"000000001"),
        property.arg(u"000000002"), builtArea.arg(u"900003", u"000000002"), property.arg(u"000000003")},
       {{u"A2"_qs, 1.0}, {u"B2"_qs, u"120,5"_qs}, {u"A3"_qs, 2.0}, {u"B3"_qs, u"30"_qs}, {u"A4"_qs, 3.0},
        {u"B4"_qs, u"7"_qs}},
       0, u"Quantidade 1\n"_qs},
      {"grouped, ending by an error", "RecadastramentoTabirana",
       {property.arg(u"000000002"), builtArea.arg(u"900003", u"000000002")},
       {{u"A2"_qs, 2.0}, {u"B2"_qs, u"30"_qs}, {u"A3"_qs, 9.0}, {u"B3"_qs, u"7"_qs}, {u"A4"_qs, 2.0},
        {u"B4"_qs, u"abc"_qs}},
       1, {}},
      {"whole run", "RecadastramentoQuentaba",
       {property.arg(u"000001"), builtArea.arg(u"900001", u"000001"), property.arg(u"000002")},
       {{u"A2"_qs, 1.0}, {u"D2"_qs, 20.0}, {u"A3"_qs, 2.0}, {u"D3"_qs, 5.0}},
       0, u"Quantidade 0\n"_qs},
      {"delete and reload", "cnae",
       {u"insert into LI_CNAE values (1, '1', 'old', 'S')"_qs},
       {{u"F2"_qs, u"4711-3/01"_qs}, {u"G2"_qs, u"Comércio varejista"_qs}, {u"F3"_qs, u"Subclasse"_qs}},
       0, u"Quantidade 0\n"_qs},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const QString& sql : c.seed) database().exec(sql);
    const QString workbook = file(QStringLiteral("survey.xls"));
    test::writeWorkbook(workbook, c.cells);
    database().detach();  // one process at a time opens the file
    const QString copy = file(QStringLiteral("copy.fdb"));
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(database().path(), copy));
    const QStringList before = everyRow(database().path());
    const QString routine = QString::fromLatin1(c.routine);

    const auto dry = test::runConversor(
        {u"run"_qs, routine, workbook, u"--database"_qs, database().path(), u"--dry-run"_qs}, database().folder());
    EXPECT_EQ(everyRow(database().path()), before) << c.name;
    // The run log of a real run is a table of its own: kept out of the
    // comparison of the routine's tables.
    const auto real = test::runConversor({u"run"_qs, routine, workbook, u"--database"_qs, copy, u"--no-run-log"_qs},
                                         database().folder());
    EXPECT_NE(everyRow(copy), before) << c.name << ": the real run writes";

    EXPECT_EQ(dry.exitCode, c.exitCode) << c.name << dry.err.toStdString();
    EXPECT_EQ(real.exitCode, c.exitCode) << c.name << real.err.toStdString();
    EXPECT_EQ(real.out, c.out) << c.name;
    // The row a real run stops at, a dry run lists with the same text and
    // goes on to the end; the summary says what was kept (and a real run
    // says how to go on, which a dry run has no use for).
    if (c.exitCode != 0) {
      EXPECT_EQ(dry.out.section(u'\n', 0, 0), real.err.section(u'\n', 0, 0)) << c.name;
      EXPECT_TRUE(dry.out.section(u'\n', 1).startsWith(u"Quantidade "_qs)) << c.name << dry.out.toStdString();
    } else {
      EXPECT_EQ(dry.out, c.out) << c.name;
    }
    EXPECT_TRUE(dry.err.trimmed().section(u'\n', -1).endsWith(u"dry run: nothing was written"_qs))
        << dry.err.toStdString();
  }
}

TEST_F(DryRunTest, TheReportAndTheSummaryOfARun) {
  database().exec(u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) values (1, '000000001')"_qs);
  const QString workbook = file(QStringLiteral("survey.xls"));
  test::writeWorkbook(workbook, {{u"A2"_qs, 1.0}, {u"B2"_qs, u"12,5"_qs}, {u"A4"_qs, 9.0}, {u"B4"_qs, u"x"_qs}});
  database().detach();

  // A report name of no known kind is refused before anything runs.
  const auto refused = test::runConversor({u"run"_qs, u"RecadastramentoTabirana"_qs, workbook, u"--database"_qs,
                                           database().path(), u"--report"_qs, file(u"report.txt"_qs)},
                                          database().folder());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(refused.err.startsWith(u"The report %1 needs a name ending in .csv, .xlsx or .jsonl\n"_qs.arg(
      file(u"report.txt"_qs))))
      << refused.err.toStdString();
  EXPECT_EQ(database().value(u"select count(*) from IP_CAD_AREAS"_qs), u"0"_qs);
  database().detach();

  // In Brazilian Portuguese: the tool's texts are translated, the
  // conversion error is the system's own and stays as it is.
  const QString report = file(QStringLiteral("report.jsonl"));
  const auto run = test::runConversor({u"run"_qs, u"RecadastramentoTabirana"_qs, workbook, u"--database"_qs,
                                       database().path(), u"--report"_qs, report, u"--no-run-log"_qs},
                                      database().folder(), u"pt_BR.UTF-8"_qs);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.isEmpty()) << "stdout holds only the routine's own texts: " << run.out.toStdString();
  const QStringList err = run.err.split(u'\n', Qt::SkipEmptyParts);
  // The error, how to go on from its row, and the summary.
  ASSERT_EQ(err.size(), 3) << run.err.toStdString();
  EXPECT_TRUE(err[0].startsWith(u"'x' is not a valid floating point value (linha 4, célula B4 de "_qs))
      << run.err.toStdString();
  EXPECT_TRUE(err[1].contains(u"--from-row 4"_qs)) << run.err.toStdString();
  EXPECT_TRUE(err[2].startsWith(u"3 linhas: 0 atualizadas, 1 criada, 0 contadas, 1 ignorada, 1 com erro; "_qs))
      << run.err.toStdString();
  EXPECT_FALSE(run.err.contains(u'\r')) << "no progress when stderr is not a terminal";

  QFile written(report);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  QStringList outcomes;
  for (const QByteArray& line : written.readAll().split('\n'))
    if (!line.isEmpty()) outcomes << QJsonDocument::fromJson(line).object().value(u"outcome").toString();
  EXPECT_EQ(outcomes, (QStringList{u"created"_qs, u"skipped"_qs, u"failed"_qs}));

  const auto help = test::runConversor({u"--help"_qs}, database().folder());
  for (const QString& option : {u"--dry-run"_qs, u"--report FILE"_qs, u"Generator values"_qs})
    EXPECT_TRUE(help.out.contains(option)) << option.toStdString();
}

}  // namespace
