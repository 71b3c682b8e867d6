// The activity codes, their links to service items and the businesses'
// properties, on real workbooks: what each table holds after a run, and
// that a reload that fails leaves its tables as they were.

#include <gtest/gtest.h>

#include "support/RecordingFrontEnd.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using namespace conversor::test;

namespace {

// Runs the cnae, cnaexservicos and selvana routines on generated workbooks and compares whole
// tables as one line of text. The queries sort their rows, so the order of insertion does not
// matter. run() writes the workbook, runs the routine on a connection of its own, turns a RunError
// into a RunOutcome and detaches; the test then reads the tables through the fixture's connection.
// The last test goes through the command-line program instead.
const QString kCodes = u"select COD_EMP_CNA, COD_CNA, DESCRICAO_CNA, TITULO_CNA from LI_CNAE order by 1, 2"_qs;
// Sorted on all four columns, because one code can have several links, as 0111302 has below.
const QString kLinks = u"select COD_EMP_CAT, COD_CNA_CAT, COD_ATV_CAT, COD_ATD_CAT from LI_CNAE_ATIVDESDO "
                       "order by 1, 2, 3, 4"_qs;
// The company comes first, because the same business number can exist in two companies.
const QString kBusinesses = u"select COD_EMP_MBL, COD_MBL, COD_IPT_MBL from LI_MOBIL order by 1, 2"_qs;

// A count of -1 means the routine threw before returning. An errorRow of 0 stands both for no
// error and for an error tied to no row, so check the error text as well.
struct RunOutcome {
  int count = -1;
  QString error;
  int errorRow = 0;
  RecordingFrontEnd ui;
};

class ActivityCodesTest : public DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(u"delete from LI_CNAE"_qs);
    database().exec(u"delete from LI_CNAE_ATIVDESDO"_qs);
    database().exec(u"delete from LI_MOBIL"_qs);
  }

  // Runs the routine on a workbook of `cells`, or on a file that does not
  // exist when `cells` is empty.
  RunOutcome run(QStringView routine, const std::vector<FixtureCell>& cells) {
    QString workbook = database().folder() + u"/missing.xls"_qs;
    if (!cells.empty()) {
      workbook = database().folder() + u"/source.xls"_qs;
      writeWorkbook(workbook, cells);
    }
    RunOutcome outcome;
    db::Connection connection(database().settings());
    try {
      outcome.count = runRoutine(*findRoutine(routine), workbook, connection, outcome.ui);
    } catch (const RunError& e) {
      outcome.error = e.message();
      outcome.errorRow = e.row();
    }
    // Reached after a caught RunError too, so the run's connection is closed before the test looks
    // at the tables.
    connection.detach();
    return outcome;
  }

  // Fields are joined by a bar and rows by a semicolon; an empty field leaves two bars together,
  // as in "1||lower|N".
  QString table(const QString& sql) {
    QStringList lines;
    for (const QStringList& row : database().rows(sql)) lines << row.join(u'|');
    return lines.join(u"; "_qs);
  }
};

TEST_F(ActivityCodesTest, CnaeReloadsTheCodesOfEveryCompany) {
  database().exec(u"insert into LI_CNAE values (1, '0111301', 'old', 'S')"_qs);
  // A code of another company, to show that the reload clears the whole table and not only company
  // 1.
  database().exec(u"insert into LI_CNAE values (2, '5', 'other company', 'S')"_qs);
  const RunOutcome outcome = run(u"cnae", {
      {u"F2"_qs, u" 0111-3/01 "_qs}, {u"G2"_qs, u" Cultivo de arroz "_qs},
      {u"F3"_qs, u"   "_qs}, {u"G3"_qs, u"no code"_qs},
      {u"F4"_qs, u"Subclasse"_qs}, {u"G4"_qs, u"heading"_qs},          // the repeated heading
      {u"F5"_qs, u"subclasse"_qs}, {u"G5"_qs, u"lower"_qs},            // not the heading: no digit, empty code
      {u"F6"_qs, u"SUBCLASSE"_qs}, {u"G6"_qs, u"upper"_qs},            // the empty code again
      {u"F7"_qs, u"01.11-3/01"_qs}, {u"G7"_qs, u"second"_qs},          // the first description stays
      {u"F29999"_qs, 9609207.0}, {u"G29999"_qs, u"last"_qs},
      {u"F30000"_qs, u"8888-8/88"_qs}, {u"G30000"_qs, u"never read"_qs},
  });
  ASSERT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.ui.messages, QStringList{u"Quantidade 0"_qs});
  // Rows 2 to 29999 make 29998; skipped rows are shown as well.
  EXPECT_EQ(outcome.ui.rowsShown.size(), 29998);
  EXPECT_FALSE(outcome.ui.labels.contains(Label::Label5));
  // Only the digits of a code are kept, so " 0111-3/01 " and "01.11-3/01" both give 0111301 and
  // the second adds nothing. "subclasse" has no digit and gives the empty code, while the blank
  // cell in F3 is skipped. The number 9609207.0 reads as 9609207.
  EXPECT_EQ(table(kCodes), u"1||lower|N; 1|0111301|Cultivo de arroz|N; 1|9609207|last|N"_qs);
}

TEST_F(ActivityCodesTest, CnaexservicosLinksCodesToServiceItems) {
  database().exec(u"insert into LI_CNAE values (1, '0111301', 'registered', 'S')"_qs);
  // The links are cleared for every company before the load, so this row of company 2 is missing
  // from the result. The codes are not cleared: the one registered above stays.
  database().exec(u"insert into LI_CNAE_ATIVDESDO values (2, '9', '000009', '0000009')"_qs);
  const RunOutcome outcome = run(u"cnaexservicos", {
      // A registered code keeps its description; its link is still written.
      {u"A2"_qs, u"0111-3/01"_qs}, {u"B2"_qs, u"new"_qs}, {u"C2"_qs, u"01.05"_qs},
      // Characters by position: the point of a shortened group stays.
      {u"A3"_qs, u" 0111-3/02 "_qs}, {u"B3"_qs, u" Two "_qs}, {u"C3"_qs, u" 1.05 "_qs},
      {u"A4"_qs, u"0111-3/01"_qs}, {u"B4"_qs, u"again"_qs}, {u"C4"_qs, u"01.05"_qs},  // one link
      {u"A5"_qs, u"0111-3/02"_qs}, {u"B5"_qs, u"later"_qs}, {u"C5"_qs, u"17.01"_qs},  // added earlier in the run
      {u"A6"_qs, u" "_qs}, {u"B6"_qs, u"no code"_qs}, {u"C6"_qs, u"02.02"_qs},
      {u"A29999"_qs, u"4"_qs}, {u"B29999"_qs, u"last"_qs}, {u"C29999"_qs, u"7"_qs},
      {u"A30000"_qs, u"8"_qs}, {u"B30000"_qs, u"never read"_qs}, {u"C30000"_qs, u"08.08"_qs},
  });
  ASSERT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.ui.messages, QStringList{u"Quantidade 0"_qs});
  EXPECT_FALSE(outcome.ui.labels.contains(Label::Label5));
  // The registered code keeps its S, while codes added by the run get N. 0111302 keeps "Two",
  // because row 5 finds it already there.
  EXPECT_EQ(table(kCodes), u"1|0111301|registered|S; 1|0111302|Two|N; 1|4|last|N"_qs);
  // The first two characters of the item are padded to six places and those from the fourth on to
  // seven. So "01.05" gives 000001 and 0000005, "1.05" gives 00001. and 0000005, and "7" has
  // nothing after it and gives 0000000.
  EXPECT_EQ(table(kLinks), u"1|0111301|000001|0000005; 1|0111302|00001.|0000005; 1|0111302|000017|0000001; "
                           "1|4|000007|0000000"_qs);
}

// A reload that stops, by a refused row or a workbook that does not open,
// leaves the codes and the links exactly as they were.
TEST_F(ActivityCodesTest, FailedReloadLeavesTheTablesAsTheyWere) {
  database().exec(u"create exception E_REFUSED 'row refused'"_qs);
  // Each trigger refuses a single value, so the other rows go in and the run fails at a known
  // point.
  database().exec(u"create trigger T_REFUSE_CODE for LI_CNAE before insert as begin "
                  "if (new.COD_CNA = '222') then exception E_REFUSED; end"_qs);
  database().exec(u"create trigger T_REFUSE_LINK for LI_CNAE_ATIVDESDO before insert as begin "
                  "if (new.COD_CNA_CAT = '333') then exception E_REFUSED; end"_qs);
  // One workbook serves both routines: cnae reads F and G, cnaexservicos A to C. Row 2 is good for
  // both, so something has been written by the time row 3 is refused and there is work to undo.
  const std::vector<FixtureCell> refusedAtRow3 = {
      {u"A2"_qs, u"111"_qs}, {u"B2"_qs, u"new"_qs}, {u"C2"_qs, u"01.01"_qs},
      {u"F2"_qs, u"111"_qs}, {u"G2"_qs, u"new"_qs},
      {u"A3"_qs, u"333"_qs}, {u"C3"_qs, u"01.01"_qs},
      {u"F3"_qs, u"222"_qs}};
  struct Case {
    const char16_t* routine;
    std::vector<FixtureCell> cells;  // none: the workbook is missing
  } const cases[] = {
      {u"cnae", refusedAtRow3},
      {u"cnae", {}},
      {u"cnaexservicos", refusedAtRow3},
      {u"cnaexservicos", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.routine).toStdString() + (c.cells.empty() ? " missing workbook" : " refused"));
    // SetUp runs once for all four cases, so each case fills the tables afresh.
    database().exec(u"delete from LI_CNAE"_qs);
    database().exec(u"delete from LI_CNAE_ATIVDESDO"_qs);
    database().exec(u"insert into LI_CNAE values (1, '0111301', 'kept', 'S')"_qs);
    database().exec(u"insert into LI_CNAE values (2, '0111301', 'other company', null)"_qs);
    database().exec(u"insert into LI_CNAE_ATIVDESDO values (1, '0111301', '000001', '0000005')"_qs);
    database().exec(u"insert into LI_CNAE_ATIVDESDO values (2, '0111301', '000002', '0000001')"_qs);
    // Taken after the rows are set up and before the run; the comparison covers both tables,
    // whichever routine runs.
    const QString codesBefore = table(kCodes);
    const QString linksBefore = table(kLinks);

    const RunOutcome outcome = run(c.routine, c.cells);
    // A refused row is reported by its number, 3; a workbook that does not open has no row and
    // leaves 0.
    EXPECT_EQ(outcome.errorRow, c.cells.empty() ? 0 : 3);
    EXPECT_TRUE(outcome.error.contains(c.cells.empty() ? u"missing.xls"_qs : u"row refused"_qs))
        << outcome.error.toStdString();
    EXPECT_EQ(table(kCodes), codesBefore);
    EXPECT_EQ(table(kLinks), linksBefore);
  }
  // SetUp clears rows but not triggers, so these are dropped to keep them from refusing rows in
  // later tests on this database.
  database().exec(u"drop trigger T_REFUSE_CODE"_qs);
  database().exec(u"drop trigger T_REFUSE_LINK"_qs);
}

TEST_F(ActivityCodesTest, SelvanaSetsTheBusinessesProperties) {
  // 000000000 is registered so that an empty A taken for nine zeros would show: it would receive
  // the 999 of row 4.
  for (const char* business : {"000000000", "000000045", "000000046", "000000047", "000001499", "000001500"})
    database().exec(u"insert into LI_MOBIL values (1, ?, 'old')"_qs, {QString::fromLatin1(business)});
  // The same number in another company has to keep its old value, since only company 1 is updated.
  database().exec(u"insert into LI_MOBIL values (2, '000000045', 'old')"_qs);
  const RunOutcome outcome = run(u"selvana", {
      {u"A2"_qs, u" 45 "_qs}, {u"E2"_qs, u"123"_qs},
      {u"A3"_qs, u"46"_qs}, {u"E3"_qs, u""_qs},                   // no property: nine zeros
      {u"A4"_qs, u""_qs}, {u"E4"_qs, u"999"_qs},                  // no business
      {u"A5"_qs, u"77"_qs}, {u"E5"_qs, u"5"_qs},                  // not registered: nothing
      {u"A1499"_qs, 1499.0}, {u"E1499"_qs, 7.0},
      {u"A1500"_qs, u"1500"_qs}, {u"E1500"_qs, u"8"_qs},          // never read
  });
  ASSERT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.ui.messages, QStringList{u"Quantidade 0"_qs});
  EXPECT_EQ(outcome.ui.rowsShown.size(), 1498);
  EXPECT_FALSE(outcome.ui.labels.contains(Label::Label5));
  // Both numbers are padded to nine digits: " 45 " finds 000000045 and 123 is stored as 000000123.
  // A numeric cell behaves the same, 7.0 becoming 000000007. 000000047 is in no row and stays as
  // it was.
  EXPECT_EQ(table(kBusinesses), u"1|000000000|old; 1|000000045|000000123; 1|000000046|000000000; 1|000000047|old; "
                                "1|000001499|000000007; 1|000001500|old; 2|000000045|old"_qs);
}

// As a user runs it: the reload's closing text on stdout.
TEST_F(ActivityCodesTest, CnaeThroughTheProgram) {
  database().exec(u"insert into LI_CNAE values (1, '1', 'old', 'S')"_qs);
  const QString workbook = database().folder() + u"/cnae.xls"_qs;
  // The accented description checks that the text passes unchanged from the workbook through the
  // separate process into the table.
  writeWorkbook(workbook, {{u"F2"_qs, u"4711-3/01"_qs}, {u"G2"_qs, u"Comércio varejista"_qs}});
  database().detach();  // one process at a time opens the file
  const ProgramRun done =
      runConversor({u"run"_qs, u"cnae"_qs, workbook, u"--database"_qs, database().path()}, database().folder());
  EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  EXPECT_EQ(done.out, u"Quantidade 0\n"_qs);
  EXPECT_EQ(table(kCodes), u"1|4711301|Comércio varejista|N"_qs);
}

}  // namespace
