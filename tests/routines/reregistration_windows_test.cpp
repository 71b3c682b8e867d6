// The survey routines' rows sent to the engine a window at a time (as they
// go through a server) leave the database exactly as the same rows sent one
// by one; a window the engine refuses runs again row by row, with the same
// error at the same row.

#include <QRegularExpression>

#include "reregistration_support.h"

using namespace conversor;
using namespace conversor::test;
using namespace conversor::test::reregistration;

namespace {

// The rows each commit covers.
class CommitsSeen : public RunJournal {
 public:
  void committing(db::Connection&, int lastRow) override { rows.push_back(lastRow); }
  std::vector<int> rows;
};

class ReregistrationWindowTest : public ReregistrationTest {
 protected:
  // The same codes for both runs of a comparison.
  static void restartGenerators() {
    for (const char *generator : {"GEN_AREAS", "GEN_IP_REL_AREAS", "GEN_IP_HISALTERACOES"})
      database().exec(QStringLiteral("SET GENERATOR %1 TO 200000").arg(QLatin1StringView(generator)));
  }

  // Every row the routines write, codes included; the history's moment (in
  // its own column and in its note) left out, as two runs differ in it.
  static QString everything() {
    static const QRegularExpression moment(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d"));
    QStringList all;
    for (const char *sql : {"select * from IP_CAD_AREAS order by COD_ARE", "select * from IP_CAD_IPTU order by COD_IPT",
                            "select * from IP_REL_AREAS order by COD_REL",
                            "select COD_IHA, COD_EMP_IHA, COD_IPT_IHA, CAMPO_IHA, VALOR_ANT_IHA, "
                            "VALOR_AUT_IHA, LOGIN_ALT_IHA, OBS_IHA "
                            "from IP_HIS_ALTERACOES order by COD_IHA"})
      all << table(QString::fromLatin1(sql));
    return all.join(u'\n').replace(moment, QStringLiteral("<moment>"));
  }

  static QString reportOf(const OutcomeReport &report) {
    QStringList lines;
    for (const RowOutcome &row : report.rows())
      lines << QStringLiteral("%1 %2 %3 %4").arg(row.row).arg(row.key, outcomeName(row.outcome), row.detail);
    return lines.join(u'\n');
  }
};

// Properties 1..6 (codes `width` wide, registration number p): 1 and 4
// with one built area, 2 and 5 with none, 3 and 6 with three (for the
// reconciliation: counted; for the accumulation: the first by zone then
// code takes the difference). 7 is in no table.
QStringList seedSurveyProperties(int width = 9) {
  QStringList statements;
  int areaCode = 1;
  for (int p = 1; p <= 7; ++p) {
    const QString code = QStringLiteral("%1").arg(p, width, 10, QLatin1Char('0'));
    if (p == 7) continue;
    statements << property(code, p % 3 == 2 ? QStringLiteral("null") : QStringLiteral("%1").arg(40 * p),
                           QString::number(p));
    const int areas = p % 3 == 1 ? 1 : p % 3 == 2 ? 0 : 3;
    for (int a = 0; a < areas; ++a)
      statements << area(areaCode++, code, QStringLiteral("E"), QString::number(10 * p + a),
                         QStringLiteral("0000%1").arg(3 - a));
  }
  return statements;
}

// Twenty rows, in several windows: property codes in A, areas in `column`.
// Rows 4 and 6 name property 1 again (the second must see the first's
// change), row 10 is empty, row 11 names property 2, which row 3 created,
// and property 4 comes back across a window's edge.
std::vector<FixtureCell> surveyRows(QStringView column) {
  return surveyCells({1, 2, 1, 3, 1, 4, 5, 6, 0, 2, 7, 3, 4, 6, 5, 1, 2, 3, 4, 4}, column);
}

TEST_F(ReregistrationWindowTest, WindowsLeaveWhatRowsOneByOneLeave) {
  EXPECT_FALSE(database().connection().throughNetwork()) << "embedded, rows go one by one unless told otherwise";
  const struct {
    const char *routine;
    const char16_t *areaColumn;
    int codeWidth = 9;
    bool grouped = true;  // committed in groups of rows, else once
  } cases[] = {
      {"RecadastramentoTabirana", u"B"},
      {"RecadastramentoCespiara", u"B"},
      {"RecadastramentoBosquela", u"B"},
      {"RecadastramentoVrendova", u"J"},
      {"RecadastramentoFenestro", u"I"},
      // Only registered properties: property 7 is not.
      {"RecadastramentoQuentaba", u"D", 6, false},
      {"RecadastramentoVessiro", u"H", 9, false},
      // Found by registration number.
      {"RecadastramentoLadorna", u"E", 9, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.routine);
    const QString routine = QString::fromLatin1(c.routine);
    const std::vector<FixtureCell> cells = surveyRows(QStringView(c.areaColumn));
    QString expected, expectedReport;
    for (const RowWindows windows : {RowWindows::Never, RowWindows::Always}) {
      SetUp();
      restartGenerators();
      seed(seedSurveyProperties(c.codeWidth));
      // Cespiara leaves alone the areas marked with characteristic 1000.
      seed({characteristic(2, u"E"_qs, u"1000"_qs, u"0001"_qs)});
      OutcomeReport report;
      CommitsSeen commits;
      RunOptions options;
      options.windows = windows;
      options.report = &report;
      options.journal = &commits;
      options.commitEveryRows = 5;
      const RunOutcome outcome = run(routine, cells, options);
      EXPECT_EQ(outcome.error, QString());
      // Windows are committed in groups too, each after whole windows.
      EXPECT_GE(commits.rows.size(), c.grouped ? 3u : 1u);
      if (windows == RowWindows::Never) {
        expected = everything();
        expectedReport = reportOf(report);
        EXPECT_EQ(report.rows().size(), 20u);
      } else {
        EXPECT_EQ(everything().toStdString(), expected.toStdString());
        EXPECT_EQ(reportOf(report).toStdString(), expectedReport.toStdString());
      }
    }
  }
}

// The engine refuses the total of property 5 (row 8, within a window):
// the run ends there, as row by row, and the rows before keep their changes.
// The window's attempt drew history codes of its own, which stay drawn: the
// only trace it leaves.
TEST_F(ReregistrationWindowTest, RefusedWindowRunsAgainRowByRow) {
  database().exec(u"create exception E_WINDOW 'total refused'"_qs);
  database().exec(
      u"create trigger T_WINDOW for IP_CAD_IPTU before update as begin "
      "if (new.COD_IPT = '000000005') then exception E_WINDOW; end"_qs);
  const QString withoutCodes = QStringLiteral(
      "select COD_IPT_ARE, MEDIDA_ARE, AUTAREAE_ARE, "
      "LOGIN_ALT_ARE, LOGIN_INC_ARE from IP_CAD_AREAS "
      "order by COD_IPT_ARE, COD_ZNA_ARE");
  const struct {
    const char *routine;
    const char16_t *areaColumn;
  } cases[] = {{"RecadastramentoTabirana", u"B"},
               {"RecadastramentoBosquela", u"B"},
               {"RecadastramentoVessiro", u"H"},
               {"RecadastramentoLadorna", u"E"}};
  for (const auto &[routine, areaColumn] : cases) {
    SCOPED_TRACE(routine);
    QString expected, expectedError;
    qint64 codesRowByRow = 0;
    for (const RowWindows windows : {RowWindows::Never, RowWindows::Always}) {
      SetUp();
      restartGenerators();
      seed(seedSurveyProperties());
      RunOptions options;
      options.windows = windows;
      const RunOutcome outcome = run(QString::fromLatin1(routine), surveyRows(QStringView(areaColumn)), options);
      EXPECT_TRUE(outcome.error.contains(u"E_WINDOW; total refused; At trigger 'T_WINDOW'"_qs))
          << outcome.error.toStdString();
      EXPECT_EQ(outcome.errorRow, 8);
      const qint64 codes =
          database().value(u"select gen_id(GEN_IP_HISALTERACOES, 0) from RDB$DATABASE"_qs).toLongLong() - 200000;
      const QString kept = table(withoutCodes) + u'\n' + table(u"select * from IP_CAD_IPTU order by COD_IPT"_qs) +
                           u'\n' + table(history());
      if (windows == RowWindows::Never) {
        expected = kept;
        expectedError = outcome.error;
        codesRowByRow = codes;
      } else {
        EXPECT_EQ(outcome.error, expectedError);
        EXPECT_EQ(kept.toStdString(), expected.toStdString());
        EXPECT_GT(codes, codesRowByRow) << "the rows did not go as a window first";
      }
    }
  }
}

}  // namespace
