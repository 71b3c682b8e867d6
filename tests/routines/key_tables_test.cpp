// Routines whose rows find their records by a column that no index serves
// resolve all their rows' keys through the key tables before the first
// row, and leave the database, the report and the list exactly as rows
// looking them up one by one leave them, on the cases where the two could
// part: keys that the column's collation makes equal (trailing blanks),
// one key on two records (the first in the table's order, not the key's),
// a null, a key not found, a key repeated after an earlier row wrote.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "db/KeyTable.h"
#include "reregistration_support.h"
#include "routines/Routine.h"
#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::FixtureCell;
using conversor::test::RecordingFrontEnd;
using conversor::test::TestDatabase;

namespace {

struct Case {
  const char* routine;
  QStringList seed;
  std::vector<FixtureCell> cells;
  QStringList snapshot;  // selects of every row the routine may write
};

struct RunResult {
  QString tables, report, list;
  QStringList notices;
};

RunResult runOn(TestDatabase& database, const Case& c, bool keyTables, RowWindows windows = RowWindows::Never) {
  if (keyTables)
    for (const auto& [name, ddl] : db::keyTableDefinitions()) database.exec(ddl);
  for (const QString& sql : c.seed) database.exec(sql);
  database.detach();
  const QString path = database.folder() + QStringLiteral("/rows.xls");
  test::writeWorkbook(path, c.cells);
  RunResult result;
  OutcomeReport report;
  RecordingFrontEnd ui;
  RunOptions options;
  options.report = &report;
  options.windows = windows;
  options.notice = [&result](const QString& text) { result.notices << text; };
  {
    db::Connection connection(database.settings());
    runRoutine(*findRoutine(QString::fromLatin1(c.routine)), path, connection, ui, options);
    connection.detach();
  }
  // The change history's moment differs from one run to the next.
  static const QRegularExpression moment(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d"));
  QStringList lines;
  for (const QString& select : c.snapshot)
    for (const QStringList& row : database.rows(select)) lines << row.join(u'|');
  result.tables = lines.join(u'\n').replace(moment, QStringLiteral("<moment>"));
  lines.clear();
  for (const RowOutcome& row : report.rows())
    lines << QStringLiteral("%1 %2 %3 %4").arg(row.row).arg(row.key, outcomeName(row.outcome), row.detail);
  result.report = lines.join(u'\n');
  result.list = ui.listLines.join(u'\n');
  return result;
}

FixtureCell cell(const char* address, const char* text) {
  return {QString::fromLatin1(address), QString::fromLatin1(text)};
}

// Properties 1..6 (registration number p; 2 and 5 with no built area, so
// that the members that create make theirs), and the cases where the
// lookups by registration number and by the property of a characteristic
// row could part.
QStringList surveySeed() {
  using namespace conversor::test::reregistration;
  // Codes the routines draw never meet the seeded ones.
  QStringList statements = {u"SET GENERATOR GEN_AREAS TO 200000"_qs, u"SET GENERATOR GEN_IP_REL_AREAS TO 200000"_qs};
  int areaCode = 1;
  for (int p = 1; p <= 6; ++p) {
    const QString code = QStringLiteral("%1").arg(p, 9, 10, QLatin1Char('0'));
    statements << property(code, QString::number(40 * p), QString::number(p));
    if (p != 2 && p != 5) statements << area(areaCode++, code, QStringLiteral("E"), QString::number(10 * p));
  }
  // Registration 4 on a second property, made after property 4 but with a
  // lower code: the first in the table's order is property 4.
  statements << property(u"000000000"_qs, u"null"_qs, u"4"_qs);
  statements << u"update IP_CAD_IPTU set MATRIC_IPT = '5 ' where COD_IPT = '000000005'"_qs;
  statements << property(u"000000008"_qs);  // registered under no number
  // Rows 0015 of the created areas' properties: one twice, one behind a
  // trailing blank, one of another company.
  for (const char16_t* code : {u"000000002", u"000000002", u"000000005 ", u"000000003"})
    statements << characteristic(0, u"E"_qs, u"0015"_qs, u"0001"_qs, QString::fromUtf16(code));
  statements << u"insert into IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_IPT_REL, COD_CRT_REL, COD_DCR_REL) "
                "values (2, 1, '000000006', '0015', '0001')"_qs;
  return statements;
}

// Property numbers down column A (again after an earlier row wrote; 7 is
// nowhere; row 10 empty), areas in `column`.
std::vector<FixtureCell> surveyRows(QStringView column) {
  return conversor::test::reregistration::surveyCells({1, 2, 1, 4, 5, 6, 7, 3, 0, 2, 4, 5}, column);
}

QStringList surveyTables() {
  return {u"select * from IP_CAD_AREAS order by COD_ARE"_qs, u"select * from IP_CAD_IPTU order by COD_IPT"_qs,
          u"select * from IP_REL_AREAS order by COD_EMP_REL, COD_REL"_qs,
          u"select COD_IHA, COD_IPT_IHA, CAMPO_IHA, VALOR_ANT_IHA, VALOR_AUT_IHA, OBS_IHA from IP_HIS_ALTERACOES "
          "order by COD_IHA"_qs};
}

TEST(KeyTables, LookupsThroughThemLeaveWhatLookupsRowByRowLeave) {
  const Case cases[] = {
      {"Email",
       {u"insert into CLIENTES (CODCLI, CADASTRO) values (9, '111')"_qs,
        u"insert into CLIENTES (CODCLI, CADASTRO) values (3, '111')"_qs,
        u"insert into CLIENTES (CODCLI, CADASTRO) values (5, '222 ')"_qs,
        u"insert into CLIENTES (CODCLI, CADASTRO) values (6, null)"_qs},
       {cell("B2", "111"), cell("C2", "Ana"), cell("D2", "a@x"), cell("B3", "222"), cell("C3", "Bia"),
        cell("B4", "999"), cell("C4", "Caio"), cell("C5", "Duda"), cell("B6", "1.1.1"), cell("C6", "Eva")},
       {u"select NLANCA, CODCLI, NOME, EMAIL from CADCONTATOS order by NLANCA"_qs}},
      {"basecurivaca",
       {u"insert into IP_CAD_AREA values (1, 'T', '100', 'X')"_qs, u"insert into IP_CAD_AREA values (1, 'T', '100', 'Y')"_qs,
        u"insert into IP_CAD_AREA values (1, 'T', '200 ', 'Z')"_qs, u"insert into IP_CAD_AREA values (1, 'E', '300', 'W')"_qs,
        u"insert into IP_CAD_AREA values (1, 'T', null, 'N')"_qs, u"insert into IP_CAD_AREA values (2, 'T', '300', 'Q')"_qs},
       {cell("A2", "100"), cell("B2", "A"), cell("A3", "200"), cell("B3", "B"), cell("A4", "300"), cell("B4", "C"),
        cell("A5", "400"), cell("B5", "D"), cell("A6", "100"), cell("B6", "E"), cell("A7", "100"), cell("B7", "E")},
       {u"select COD_EMP_ARE, TP_ARE, COD_IPT_ARE, BASE from IP_CAD_AREA order by 1, 2, 3, 4"_qs}},
      {"Tremossa",
       {u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_LOG_IPT, COD_BAI_IPT, QUADRA_IPT) values (1, '3', 10, 1, '1')"_qs,
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_LOG_IPT, COD_BAI_IPT, QUADRA_IPT) values (1, '1', 10, 2, '2')"_qs,
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_LOG_IPT, COD_BAI_IPT, QUADRA_IPT) values (1, '2', 10, 1, '01')"_qs,
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_LOG_IPT, COD_BAI_IPT, QUADRA_IPT) values (1, '4', 20, 1, '1')"_qs,
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_LOG_IPT) values (1, '5', null)"_qs,
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_LOG_IPT) values (2, '1', 10)"_qs,
        u"insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE) values (1, 1, 'T', '1', '00000')"_qs,
        u"insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE) values (1, 2, 'T', '2', '00000')"_qs,
        u"insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE) values (1, 3, 'T', '3', '00000')"_qs,
        u"insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE) values (1, 4, 'E', '3', '00000')"_qs,
        u"insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE) values (1, 5, 'T', '4', '00000')"_qs,
        u"insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE) values (1, 6, 'T', '5', '00000')"_qs,
        u"insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE) values (2, 1, 'T', '1', '00000')"_qs},
       {cell("A2", "10"), cell("D2", "5"), cell("A3", "20"), cell("D3", "7"), cell("E3", "1,"), cell("A4", "10"),
        cell("D4", "9"), cell("F4", "1"), cell("A5", "99"), cell("D5", "3"), cell("A6", "10"), cell("D6", "9"),
        cell("F6", "1"), cell("A7", "10"), cell("D7", "4"), cell("E7", "2,1")},
       {u"select COD_EMP_ARE, COD_ARE, COD_ZNA_ARE, LOGIN_ALT_ARE from IP_CAD_AREAS order by 1, 2"_qs}},
      {"RecadastramentoLadorna", surveySeed(), surveyRows(u"E"), surveyTables()},
      {"RecadastramentoVessiro", surveySeed(), surveyRows(u"H"), surveyTables()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    TestDatabase rowByRow, throughKeyTables, inWindows;
    const RunResult expected = runOn(rowByRow, c, false);
    const RunResult resolved = runOn(throughKeyTables, c, true);
    // Windows read ahead through the key tables as well.
    const RunResult windowed = runOn(inWindows, c, true, RowWindows::Always);
    EXPECT_EQ(windowed.notices, QStringList());
    EXPECT_EQ(windowed.tables.toStdString(), expected.tables.toStdString());
    EXPECT_EQ(windowed.report.toStdString(), expected.report.toStdString());
    // Without the key tables the run says its rows read a whole table.
    ASSERT_EQ(expected.notices.size(), 1u) << expected.report.toStdString() << "\n" << expected.list.toStdString();
    EXPECT_TRUE(expected.notices[0].contains(u"CREATE INDEX"_qs)) << expected.notices[0].toStdString();
    EXPECT_EQ(resolved.notices, QStringList()) << "the lookup went through the key tables";
    EXPECT_FALSE(expected.tables.isEmpty());
    EXPECT_EQ(resolved.tables.toStdString(), expected.tables.toStdString());
    EXPECT_EQ(resolved.report.toStdString(), expected.report.toStdString());
    EXPECT_EQ(resolved.list.toStdString(), expected.list.toStdString());
  }
}

}  // namespace

namespace {

// A town's database whose own index serves the lookup needs no key tables:
// its rows find their records at once, and nothing is said of whole tables.
TEST(KeyTables, ALookupThatAnIndexServesIsLeftToTheRows) {
  Case contacts{"Email",
                {u"create index IX_CLIENTES_CADASTRO on CLIENTES (CADASTRO)"_qs,
                 u"insert into CLIENTES (CODCLI, CADASTRO) values (9, '111')"_qs,
                 u"insert into CLIENTES (CODCLI, CADASTRO) values (3, '111')"_qs},
                {cell("B2", "111"), cell("C2", "Ana"), cell("B3", "999"), cell("C3", "Bia")},
                {u"select NLANCA, CODCLI, NOME from CADCONTATOS order by NLANCA"_qs}};
  TestDatabase database;
  const RunResult run = runOn(database, contacts, false);
  EXPECT_EQ(run.notices, QStringList());
  EXPECT_EQ(run.tables, u"1|9|Ana"_qs);
}

}  // namespace
