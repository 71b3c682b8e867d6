// The correction index on real workbooks: which months GR_INDICEDESDO holds
// afterwards, what the list says of the refused ones, and that a run that
// ends by an error leaves nothing.

#include <gtest/gtest.h>

#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::FixtureCell;
using conversor::test::RecordingFrontEnd;

namespace {

class IndexValuesTest : public test::DatabaseTest {
 protected:
  void SetUp() override { database().exec(u"DELETE FROM GR_INDICEDESDO"_qs); }

  // Runs the routine on a workbook of `cells`; the connection is detached
  // afterwards, so what the table holds is what the run committed.
  static int run(const std::vector<FixtureCell>& cells, RecordingFrontEnd& ui, bool* leftOpen = nullptr) {
    const QString workbook = database().folder() + QStringLiteral("/indices.xls");
    test::writeWorkbook(workbook, cells);
    db::Connection connection(database().settings());
    struct Detach {
      db::Connection& c;
      bool* open;
      ~Detach() {
        if (open) *open = c.inTransaction();
        c.detach();
      }
    } detach{connection, leftOpen};
    return runRoutine(*findRoutine(u"IndicedeCorrecao"), workbook, connection, ui);
  }

  static QStringList months() {
    QStringList out;
    for (const QStringList& row : database().rows(
             u"SELECT COD_EMP_IDO, COD_IND_IDO, DATA_IDO, VRINDICE_IDO FROM GR_INDICEDESDO ORDER BY DATA_IDO"_qs))
      out << row.join(u'|');
    return out;
  }
};

TEST_F(IndexValuesTest, AppendsEachMonthOnTheFirstDayOfTheCarriedYear) {
  // The year only on January's row; the months that follow leave A empty.
  const char* const abbreviations[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                       "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
  std::vector<FixtureCell> cells = {{u"A2"_qs, 2010.0}};
  for (int i = 0; i < 12; ++i) {
    cells.push_back({QStringLiteral("B%1").arg(i + 2), QString::fromLatin1(abbreviations[i])});
    cells.push_back({QStringLiteral("C%1").arg(i + 2), QStringLiteral("%1").arg(i + 1)});
  }
  // Rows that name no month are skipped, whatever C holds; a new year is
  // carried on in its turn; values with a point or a comma, rounded to four
  // decimals half away from zero.
  const std::vector<FixtureCell> more = {
      {u"B14"_qs, u"jan"_qs},        {u"C14"_qs, u"99"_qs},
      {u"B15"_qs, u"JANEIRO"_qs},    {u"C15"_qs, u"99"_qs},
      {u"C16"_qs, u"99"_qs},
      {u"A17"_qs, u" 2011 "_qs},     {u"B17"_qs, u" SET "_qs},    {u"C17"_qs, u"1.5"_qs},
      {u"B18"_qs, u"OUT"_qs},        {u"C18"_qs, u"1,5"_qs},
      {u"B19"_qs, u"NOV"_qs},        {u"C19"_qs, u"2,12345"_qs},
      {u"B20"_qs, u"DEZ"_qs},        {u"C20"_qs, u"-0.00004"_qs},
      {u"B9999"_qs, u"JAN"_qs},      {u"C9999"_qs, u"3"_qs},      // the last row
      {u"B10000"_qs, u"FEV"_qs},     {u"C10000"_qs, u"4"_qs},     // past it
  };
  cells.insert(cells.end(), more.begin(), more.end());

  RecordingFrontEnd ui;
  bool leftOpen = true;
  EXPECT_EQ(run(cells, ui, &leftOpen), 17);
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(months(), (QStringList{u"1|1|01.01.2010|1"_qs,   u"1|1|01.02.2010|2"_qs,  u"1|1|01.03.2010|3"_qs,
                                   u"1|1|01.04.2010|4"_qs,   u"1|1|01.05.2010|5"_qs,  u"1|1|01.06.2010|6"_qs,
                                   u"1|1|01.07.2010|7"_qs,   u"1|1|01.08.2010|8"_qs,  u"1|1|01.09.2010|9"_qs,
                                   u"1|1|01.10.2010|10"_qs,  u"1|1|01.11.2010|11"_qs, u"1|1|01.12.2010|12"_qs,
                                   u"1|1|01.01.2011|3"_qs,   u"1|1|01.09.2011|1,5"_qs,
                                   u"1|1|01.10.2011|1,5"_qs, u"1|1|01.11.2011|2,1235"_qs,
                                   u"1|1|01.12.2011|0"_qs}));
  EXPECT_EQ(ui.rowsShown.size(), 9998);  // rows 2..9999
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_TRUE(ui.listLines.isEmpty());
  EXPECT_EQ(ui.labels.count(Label::Label5), 0u);
}

TEST_F(IndexValuesTest, RefusedMonthsAreListedAndTheOthersKept) {
  // February is there already: appended again, the table's key refuses it
  // and the old value stays. April is refused by a check of the test's.
  database().exec(u"INSERT INTO GR_INDICEDESDO VALUES (1, 1, '01.02.2010', 7)"_qs);
  database().exec(u"ALTER TABLE GR_INDICEDESDO ADD CONSTRAINT CK_TEST_VALUE CHECK (VRINDICE_IDO < 1000)"_qs);
  RecordingFrontEnd ui;
  bool leftOpen = true;
  const std::vector<FixtureCell> cells = {
      {u"A2"_qs, u"2010"_qs}, {u"B2"_qs, u"JAN"_qs}, {u"C2"_qs, u"1"_qs}, {u"B3"_qs, u"FEV"_qs}, {u"C3"_qs, u"2"_qs},
      {u"B4"_qs, u"MAR"_qs},  {u"C4"_qs, u"3"_qs},   {u"B5"_qs, u"ABR"_qs}, {u"C5"_qs, u"1000"_qs},
      {u"B6"_qs, u"MAI"_qs},  {u"C6"_qs, u"5"_qs},   {u"B7"_qs, u"JUN"_qs}, {u"C7"_qs, u"6"_qs}};
  const int count = run(cells, ui, &leftOpen);
  database().exec(u"ALTER TABLE GR_INDICEDESDO DROP CONSTRAINT CK_TEST_VALUE"_qs);

  EXPECT_EQ(count, 4);
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(months(), (QStringList{u"1|1|01.01.2010|1"_qs, u"1|1|01.02.2010|7"_qs, u"1|1|01.03.2010|3"_qs,
                                   u"1|1|01.05.2010|5"_qs, u"1|1|01.06.2010|6"_qs}));
  ASSERT_EQ(ui.listLines.size(), 2) << ui.listLines.join(u'\n').toStdString();
  EXPECT_EQ(ui.listLines[0],
            u"Linha 3 recusada: violation of PRIMARY or UNIQUE KEY constraint \"PK_GR_INDICEDESDO\" on table "
            "\"GR_INDICEDESDO\"; Problematic key value is (\"COD_EMP_IDO\" = 1, \"COD_IND_IDO\" = 1, "
            "\"DATA_IDO\" = '2010-02-01')"_qs);
  // The check's trigger is named by the engine (CHECK_n).
  EXPECT_TRUE(ui.listLines[1].startsWith(
      u"Linha 5 recusada: Operation violates CHECK constraint CK_TEST_VALUE on view or table GR_INDICEDESDO; "
      "At trigger 'CHECK_"_qs))
      << ui.listLines[1].toStdString();
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(IndexValuesTest, AnErrorEndsTheRunAndLeavesNothing) {
  struct Case {
    const char* name;
    std::vector<FixtureCell> failing;  // row 3
    const char* message;
  } const cases[] = {
      {"empty value", {{u"B3"_qs, u"FEV"_qs}}, "'' is not a valid floating point value"},
      {"value not a number", {{u"B3"_qs, u"FEV"_qs}, {u"C3"_qs, u"1,2,3"_qs}},
       "'1,2,3' is not a valid floating point value"},
      {"year not a number", {{u"A3"_qs, u"dois mil"_qs}, {u"B3"_qs, u"FEV"_qs}, {u"C3"_qs, u"2"_qs}},
       "'01/02/dois mil' is not a valid date"},
  };
  for (const Case& c : cases) {
    std::vector<FixtureCell> cells = {{u"A2"_qs, u"2010"_qs}, {u"B2"_qs, u"JAN"_qs}, {u"C2"_qs, u"1"_qs}};
    cells.insert(cells.end(), c.failing.begin(), c.failing.end());
    RecordingFrontEnd ui;
    bool leftOpen = true;
    try {
      run(cells, ui, &leftOpen);
      ADD_FAILURE() << c.name << ": the run went through";
    } catch (const RunError& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
      EXPECT_EQ(e.row(), 3) << c.name;
    }
    EXPECT_FALSE(leftOpen) << c.name;
    EXPECT_TRUE(months().isEmpty()) << c.name;  // January went back too
  }
}

TEST_F(IndexValuesTest, AMonthBeforeAnyYearEndsTheRun) {
  RecordingFrontEnd ui;
  try {
    run({{u"B2"_qs, u"MAR"_qs}, {u"C2"_qs, u"1"_qs}}, ui);
    FAIL() << "the run went through";
  } catch (const RunError& e) {
    EXPECT_EQ(e.message(), u"'01/03/' is not a valid date"_qs);
    EXPECT_EQ(e.row(), 2);
  }
  EXPECT_TRUE(months().isEmpty());
}

}  // namespace
