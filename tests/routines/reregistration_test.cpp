// The built-area re-registration routines on real survey workbooks and a
// real database: the worked examples, what sets each member apart, and the
// errors that end a run.

#include "reregistration_support.h"

using namespace conversor;
using namespace conversor::test;
using namespace conversor::test::reregistration;

namespace {

// Compared with what characteristicsOf() returns, so the order matters: rows come sorted by
// COD_REL, each printed as code/value and joined by "; ". There are thirteen pairs, which the
// grouped count in WorkedExamples must match as 12 + 1.
const QString kTabiranaCharacteristics =
    u"0042/0002; 0043/0001; 0044/0001; 0045/0001; 0046/0003; 0047/0003; 0048/0004; 0049/0002; 0050/0004; "
    u"0051/0003; 0052/0003; 0053/0001; 0999/0001"_qs;

using ReregistrationTabiranaTest = ReregistrationTest;

// One workbook takes a single run through the update, create, count and skip paths, each on a
// property of its own, so a wrong result points at one path. The expected total after an update is
// old total - old area + measured area.
TEST_F(ReregistrationTabiranaTest, WorkedExamples) {
  // The seeds differ in the two things that steer a row: how many built areas the property has
  // (none, one or three) and what its total holds (a number, 0 or null). Codes are stored with
  // nine digits, so a cell holding 1234 has to be padded to 000001234 before it finds its row.
  seed({
      property(u"000001234"_qs, u"150"_qs), area(1, u"000001234"_qs, u"E"_qs, u"100"_qs),
      property(u"000002345"_qs, u"0"_qs), area(2, u"000002345"_qs, u"E"_qs, u"100"_qs),
      property(u"000003456"_qs),
      property(u"000004567"_qs, u"300"_qs), area(3, u"000004567"_qs, u"E"_qs, u"100"_qs),
      area(4, u"000004567"_qs, u"E"_qs, u"100"_qs), area(5, u"000004567"_qs, u"E"_qs, u"100"_qs),
      property(u"000005678"_qs, u"50"_qs), area(6, u"000005678"_qs, u"E"_qs, u"100"_qs),
      property(u"000006789"_qs),
  });
  // Codes and areas are given both as text and as numbers, with a comma, a point or surrounding
  // blanks, and all of these forms must be read alike. The "abc" in B5 would end the run if it
  // were converted, so a normal end proves that the count of areas is checked first in this
  // routine.
  const RunOutcome outcome = run(u"RecadastramentoTabirana"_qs,
                              {
                                  {u"A2"_qs, u"1234"_qs}, {u"B2"_qs, u"120,5"_qs},
                                  {u"A3"_qs, 2345.0}, {u"B3"_qs, u" 120.5 "_qs},  // total 0 starts from the area
                                  {u"A4"_qs, u"3456"_qs}, {u"B4"_qs, 120.5},     // no built area: created
                                  {u"A5"_qs, u"4567"_qs}, {u"B5"_qs, u"abc"_qs},  // three areas: counted, B unread
                                  {u"B6"_qs, u"77"_qs},                           // no code: skipped
                                  {u"A7"_qs, u"5678"_qs}, {u"B7"_qs, u"20"_qs},   // below zero, no bound
                                  {u"A10000"_qs, u"6789"_qs}, {u"B10000"_qs, u"9"_qs},  // past the last row
                              });
  // Stops here on a failed run, because every later check assumes that the whole sheet was
  // processed.
  ASSERT_EQ(outcome.error, QString());
  // Only 000004567, with its three built areas, is counted. Updated, created and skipped rows add
  // nothing to this number.
  EXPECT_EQ(outcome.count, 1);
  EXPECT_EQ(outcome.ui.messages, QStringList{u"Quantidade 1"_qs});
  // The row label moves on through the empty rows too, so it ends at the routine's last row and
  // not at the last filled one. Row 10000 is never shown.
  EXPECT_EQ(outcome.ui.row, 9999);
  // at() throws when no key was shown for the row, so a missing key fails the test as well as a
  // wrong one.
  EXPECT_EQ(outcome.ui.keys.at(2), u"000001234"_qs);
  // An empty code cell is still padded and shown as nine zeros; the row is then skipped, even
  // though B6 holds an area.
  EXPECT_EQ(outcome.ui.keys.at(6), u"000000000"_qs);

  // The fields are zone, two area columns that must both take the measured value, and the tag of
  // the last change. Numbers read back from the database carry a decimal comma, whichever form the
  // cell had.
  EXPECT_EQ(table(builtAreas(u"000001234"_qs)), u"00001|120,5|120,5|RECADASTRA"_qs);
  // 150 - 100 + 120.5 = 170.5: the total moves by the change in the area and is not replaced by
  // the measured value.
  EXPECT_EQ(table(totalOf(u"000001234"_qs)), u"170,5|RECADASTRA"_qs);
  // A total of 0 is first taken as the old area, so 100 - 100 + 120.5 = 120.5. Without that step
  // the result would be 20.5.
  EXPECT_EQ(table(totalOf(u"000002345"_qs)), u"120,5|RECADASTRA"_qs);

  // The query has no order, so this comparison relies on exactly one built area having been
  // created. The two dates differ for this routine, while the other created areas checked in this
  // file carry the same date twice.
  EXPECT_EQ(table(newArea(u"000003456"_qs)),
            u"00001|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|13.12.2014|23.12.2014|120,5|120,5|0|RECADASTRA"_qs);
  // The total was null and there was no old area, so the new total is simply the measured area.
  EXPECT_EQ(table(totalOf(u"000003456"_qs)), u"120,5|RECADASTRA"_qs);
  // Creating an area also writes its characteristics, and they must come out in the order in which
  // COD_REL numbers them.
  EXPECT_EQ(table(characteristicsOf(u"000003456"_qs)), kTabiranaCharacteristics);
  // Every row names the new area, is a built-area row with its quantity,
  // and carries the tag; only the last has quantity 1.
  EXPECT_EQ(table(u"select r.TP_ARE_REL, r.QTD_REL, r.LOGIN_INC_REL, count(*) from IP_REL_AREAS r "
                  "join IP_CAD_AREAS a on a.COD_ARE = r.COD_ARE_REL where a.COD_IPT_ARE = '000003456' "
                  "group by 1, 2, 3 order by 2"_qs),
            u"E|0|RECADASTRA|12; E|1|RECADASTRA|1"_qs);

  // The trailing "|" is an empty change tag: a counted property keeps its areas and is not even
  // marked as touched. The total below shows the same.
  EXPECT_EQ(table(builtAreas(u"000004567"_qs)),
            u"00001|100|100|; 00001|100|100|; 00001|100|100|"_qs);
  EXPECT_EQ(table(totalOf(u"000004567"_qs)), u"300|"_qs);
  // 50 - 100 + 20 = -30. The total is stored as computed, with no floor at zero, and a change in
  // the routine that clamps it would fail here.
  EXPECT_EQ(table(totalOf(u"000005678"_qs)), u"-30|RECADASTRA"_qs);
  // Row 10000 lies past the last row, so the property gets no area. A select without rows gives an
  // empty string from table(), which compares equal to QString().
  EXPECT_EQ(table(builtAreas(u"000006789"_qs)), QString());

  // One history row for each change, in sheet order, with the area before and after. The old value
  // is the built area's and not the property's total: 100, not 150, for 000001234. A created area
  // starts from 0, and the counted property 000004567 leaves no row.
  EXPECT_EQ(table(history()), u"000001234|100|120,5|RECADASTRA|ÁREA AUTORIZADA; "
                              "000002345|100|120,5|RECADASTRA|ÁREA AUTORIZADA; "
                              "000003456|0|120,5|RECADASTRA|ÁREA AUTORIZADA; "
                              "000005678|100|20|RECADASTRA|ÁREA AUTORIZADA"_qs);
}

// Running the same sheet again must be harmless to the values, because the old area taken off is
// by then the measured one: 170.5 - 120.5 + 120.5 = 170.5. Only the history grows.
TEST_F(ReregistrationTabiranaTest, SecondRunChangesNoValueAndAddsHistory) {
  // The first property has an area to update in both runs. The second has none, so the first run
  // creates its area and the second run has to find and update that one instead of adding another.
  seed({property(u"000000001"_qs, u"150"_qs), area(1, u"000000001"_qs, u"E"_qs, u"100"_qs),
        property(u"000000002"_qs)});
  const std::vector<FixtureCell> cells = {{u"A2"_qs, u"1"_qs}, {u"B2"_qs, u"120,5"_qs},
                                          {u"A3"_qs, u"2"_qs}, {u"B3"_qs, u"7"_qs}};
  // Both runs work on the same rows, since the tables are cleared before a test and not between
  // runs. Each run opens its own connection, so the second sees only what the first has committed.
  ASSERT_EQ(run(u"RecadastramentoTabirana"_qs, cells).error, QString());
  ASSERT_EQ(run(u"RecadastramentoTabirana"_qs, cells).error, QString());
  EXPECT_EQ(table(totalOf(u"000000001"_qs)), u"170,5|RECADASTRA"_qs);
  // A single row proves that no second area was created, and the change tag shows that the area
  // went through an update.
  EXPECT_EQ(table(builtAreas(u"000000002"_qs)), u"00001|7|7|RECADASTRA"_qs);
  EXPECT_EQ(table(totalOf(u"000000002"_qs)), u"7|RECADASTRA"_qs);
  // Two properties times two runs: a history row is written even when the old and new values are
  // equal.
  EXPECT_EQ(database().value(u"select count(*) from IP_HIS_ALTERACOES"_qs), u"4"_qs);
}

// One member's distinguishing behaviour: rows seeded, a workbook run, and the
// rows that must follow.
struct Check {
  // Run through table() after the routine has ended, so it sees committed data only. Give it an
  // "order by" when it can return several rows, or the comparison depends on the order the
  // database happens to choose.
  QString sql;
  // In the format of table(): fields joined by "|", rows by "; ", an empty field for a null, and
  // an empty string when no row is expected.
  QString expected;
};
// Filled by position in memberCases(), so adding or moving a field means changing every case
// there. New fields are easiest to add at the end with a default, as keys has.
struct MemberCase {
  // Becomes part of the test's name, so it must be unique among the cases and hold only ASCII
  // letters, digits and underscores; GoogleTest rejects other names.
  const char* label;
  QString routine;
  // SQL statements executed in list order on tables that SetUp() has just emptied.
  QStringList seed;
  std::vector<FixtureCell> cells;
  int count;      // the closing count; ignored when an error is expected
  // Empty means that the run must end normally; an unexpected error then fails the case, because
  // run() puts its text into the outcome.
  QString error;  // the run's error text, if it must end by one
  std::vector<Check> checks;
  // Only the rows listed here are compared. The default lets a case leave the field out.
  std::map<int, QString> keys = {};  // the key shown for a row
};

// GoogleTest uses this to print the parameter of a failed case; without it the struct would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const MemberCase& c) { return os << c.label; }

// Joins the database fixture with the case parameter. Each case is a test of its own, so the
// tables are cleared before each one and a failure does not stop the others.
class ReregistrationMemberTest : public ReregistrationTest, public ::testing::WithParamInterface<MemberCase> {};

// Seeds, runs and compares in that order. The checks are all EXPECT, so after a wrong count or
// error the table contents are still reported, which usually shows what went astray.
TEST_P(ReregistrationMemberTest, Behaviour) {
  const MemberCase& c = GetParam();
  seed(c.seed);
  const RunOutcome outcome = run(c.routine, c.cells);
  // Covers both kinds of case: a missing error, an unexpected one and a different text all fail
  // here.
  EXPECT_EQ(outcome.error, c.error);
  if (c.error.isEmpty()) {
    EXPECT_EQ(outcome.count, c.count);
    // The closing message must be the only one, and it must give the same number that the run
    // returned.
    EXPECT_EQ(outcome.ui.messages, QStringList{u"Quantidade %1"_qs.arg(c.count)});
  } else {
    // A run that ends by an error shows no closing count. The returned count is not compared
    // either, since run() leaves it at -1 in that case.
    EXPECT_TRUE(outcome.ui.messages.isEmpty());
  }
  // The query is added to the failure text, as a case has several checks and the values alone
  // would not tell which one failed.
  for (const Check& check : c.checks) EXPECT_EQ(table(check.sql), check.expected) << check.sql.toStdString();
  for (const auto& [row, key] : c.keys) {
    const auto shown = outcome.ui.keys.find(row);
    // A row whose key was never shown is read as an empty string, so it fails with its row number
    // instead of throwing as at() would.
    EXPECT_EQ(shown == outcome.ui.keys.end() ? QString() : shown->second, key) << "row " << row;
  }
}

std::vector<MemberCase> memberCases() {
  // Pirasco adds its columns with a blank as zero: 80 + 0 + 20 = 100, so the total is 500 - 90 +
  // 100 = 510. Cespiara counts only unmarked areas: property 20 has one left, 40 becomes 50 and
  // the total goes from 140 to 150, while property 22 still has two and is counted. Bosquela
  // applies a difference: 110 - 60 = 50 takes area 3 from 45 to 95 and the total from 105 to 155,
  // leaving area 7 at 60. There the areas in the same zone are ordered by code, so 3 comes before
  // 7.
  return {
      {"Molvena_code13_zone3_tenCharacteristics",
       u"RecadastramentoMolvena"_qs,
       {property(u"0000000001234"_qs)},
       {{u"A2"_qs, u"1234"_qs}, {u"B2"_qs, 80.25}},
       0,
       {},
       {{newArea(u"0000000001234"_qs),
         u"00003|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|05.01.2015|05.01.2015|80,25|80,25|0|RECADASTRA"_qs},
        {characteristicsOf(u"0000000001234"_qs),
         u"0024/0001; 0028/0001; 0029/0001; 0030/0004; 0031/0001; 0032/0002; 0033/0003; 0034/0003; 0035/0002; "
         u"0039/0001"_qs},
        {history(), u"0000000001234|0|80,25|RECADASTRA|ÁREA AUTORIZADA"_qs}},
       {{2, u"0000000001234"_qs}}},

      {"Fenestro_code8_areaInI",
       u"RecadastramentoFenestro"_qs,
       {property(u"00001234"_qs, u"200"_qs), area(1, u"00001234"_qs, u"E"_qs, u"100"_qs), property(u"00000055"_qs)},
       {{u"A2"_qs, u"1234"_qs}, {u"B2"_qs, u"999"_qs}, {u"I2"_qs, u"110.5"_qs},
        {u"A3"_qs, u"55"_qs}, {u"I3"_qs, u"40"_qs}},
       0,
       {},
       {{builtAreas(u"00001234"_qs), u"00001|110,5|110,5|RECADASTRA"_qs},
        {totalOf(u"00001234"_qs), u"210,5|RECADASTRA"_qs},
        {newArea(u"00000055"_qs),
         u"00002|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|23.01.2015|23.01.2015|40|40|0|RECADASTRA"_qs},
        {characteristicsOf(u"00000055"_qs),
         u"0256/0001; 0260/0002; 0265/0003; 0270/0002; 0275/0002; 0280/0002; 0285/0003; 0290/0001; 0305/0001; "
         u"0311/0004; 0315/0002"_qs}}},

      // D + E + F with E empty; the land area of B goes to the land-area
      // row of a property with one built area or none, not of one with two.
      {"Pirasco_sumOfThreeColumns_landArea",
       u"RecadastramentoPirasco"_qs,
       {property(u"000000001"_qs, u"500"_qs), area(1, u"000000001"_qs, u"E"_qs, u"90"_qs),
        area(2, u"000000001"_qs, u"T"_qs, u"10"_qs),
        property(u"000000002"_qs), area(3, u"000000002"_qs, u"T"_qs, u"10"_qs),
        property(u"000000003"_qs), area(4, u"000000003"_qs, u"E"_qs, u"1"_qs),
        area(5, u"000000003"_qs, u"E"_qs, u"1"_qs), area(6, u"000000003"_qs, u"T"_qs, u"10"_qs)},
       {{u"A2"_qs, u"1"_qs}, {u"B2"_qs, u"300"_qs}, {u"D2"_qs, u"80"_qs}, {u"E2"_qs, u" "_qs}, {u"F2"_qs, u"20"_qs},
        {u"A3"_qs, u"2"_qs}, {u"B3"_qs, u"250,5"_qs}, {u"D3"_qs, u"10.25"_qs}, {u"E3"_qs, u"5"_qs},
        {u"A4"_qs, u"3"_qs}, {u"B4"_qs, u"999"_qs}, {u"D4"_qs, u"1"_qs}},
       1,
       {},
       {{builtAreas(u"000000001"_qs), u"00001|100|100|RECADASTRA"_qs},
        {totalOf(u"000000001"_qs), u"510|RECADASTRA"_qs},
        {newArea(u"000000002"_qs),
         u"00002|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|22.08.2017|22.08.2017|15,25|15,25|0|RECADASTRA"_qs},
        {totalOf(u"000000002"_qs), u"15,25|RECADASTRA"_qs},
        {u"select count(*) from IP_REL_AREAS"_qs, u"17"_qs},
        {u"select COD_IPT_ARE, ARETER_ARE, LOGIN_ALT_ARE from IP_CAD_AREAS where TP_ARE = 'T' order by COD_ARE"_qs,
         u"000000001|300|RECADASTRA; 000000002|250,5|RECADASTRA; 000000003|10|"_qs},
        {history(), u"000000001|90|100|RECADASTRA|ÁREA AUTORIZADA; 000000002|0|15,25|RECADASTRA|ÁREA AUTORIZADA"_qs}}},

      // Only registered codes; the update branch tags 1ECADASTRA, the create
      // branch RECADASTRA.
      {"Quentaba_code6_propertyCheck_secondTag",
       u"RecadastramentoQuentaba"_qs,
       {property(u"001234"_qs, u"100"_qs), area(1, u"001234"_qs, u"E"_qs, u"100"_qs), property(u"000055"_qs),
        area(2, u"000099"_qs, u"E"_qs, u"7"_qs)},
       {{u"A2"_qs, u"1234"_qs}, {u"D2"_qs, u"120,5"_qs},
        {u"A3"_qs, u"99"_qs}, {u"D3"_qs, u"50"_qs},  // no property row: skipped
        {u"A4"_qs, u"55"_qs}, {u"D4"_qs, u"30"_qs}},
       0,
       {},
       {{builtAreas(u"001234"_qs), u"00001|120,5|120,5|1ECADASTRA"_qs},
        {totalOf(u"001234"_qs), u"120,5|1ECADASTRA"_qs},
        {builtAreas(u"000099"_qs), u"00001|7|7|"_qs},
        {newArea(u"000055"_qs),
         u"00030|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|19.12.2017|19.12.2017|30|30|0|RECADASTRA"_qs},
        {totalOf(u"000055"_qs), u"30|RECADASTRA"_qs},
        {u"select count(*) from IP_REL_AREAS"_qs, u"15"_qs},
        {history(), u"001234|100|120,5|RECADASTRA|ÁREA AUTORIZADA; 000055|0|30|RECADASTRA|ÁREA AUTORIZADA"_qs}}},

      // The area is converted before the count: a property with several
      // areas needs a numeric one too. The run is one transaction, so the
      // row before the error keeps nothing.
      {"Quentaba_numericAreaBeforeCount_allOrNothing",
       u"RecadastramentoQuentaba"_qs,
       {property(u"000001"_qs, u"100"_qs), area(1, u"000001"_qs, u"E"_qs, u"100"_qs), property(u"000007"_qs),
        area(2, u"000007"_qs, u"E"_qs, u"1"_qs), area(3, u"000007"_qs, u"E"_qs, u"1"_qs)},
       {{u"A2"_qs, u"1"_qs}, {u"D2"_qs, u"150"_qs}, {u"A3"_qs, u"7"_qs}, {u"D3"_qs, u"abc"_qs}},
       0,
       u"'abc' is not a valid floating point value"_qs,
       {{builtAreas(u"000001"_qs), u"00001|100|100|"_qs},
        {totalOf(u"000001"_qs), u"100|"_qs},
        {history(), QString()}}},

      {"Vessiro_areaInH_0015Update_sevenCharacteristics",
       u"RecadastramentoVessiro"_qs,
       {property(u"000000008"_qs), area(1, u"000000008"_qs, u"T"_qs, u"300"_qs),
        characteristic(1, u"T"_qs, u"0015"_qs, u"0001"_qs, u"000000008"_qs),
        characteristic(1, u"T"_qs, u"0016"_qs, u"0001"_qs, u"000000008"_qs),
        property(u"000000009"_qs, u"10"_qs), area(2, u"000000009"_qs, u"E"_qs, u"10"_qs)},
       {{u"A2"_qs, u"8"_qs}, {u"B2"_qs, u"1"_qs}, {u"H2"_qs, u"64"_qs},
        {u"A3"_qs, u"9"_qs}, {u"H3"_qs, u"12"_qs}},
       0,
       {},
       {{newArea(u"000000008"_qs),
         u"00001|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|19.12.2017|19.12.2017|64|64|0|RECADASTRA"_qs},
        {u"select COD_CRT_REL, COD_DCR_REL from IP_REL_AREAS where COD_IPT_REL = '000000008' order by 1"_qs,
         u"0015|0005; 0016|0001"_qs},
        {characteristicsOf(u"000000008"_qs),
         u"0021/0002; 0022/0010; 0023/0017; 0024/0021; 0025/0001; 0026/0002; 0031/0000"_qs},
        {builtAreas(u"000000009"_qs), u"00001|12|12|1ECADASTRA"_qs},
        {totalOf(u"000000009"_qs), u"12|1ECADASTRA"_qs}}},

      // Column A is the registration number: shown as it stands, looked up
      // for the code; one not found skips the row before its area is read.
      {"Ladorna_lookupByRegistration",
       u"RecadastramentoLadorna"_qs,
       {property(u"000000555"_qs, u"0"_qs, u"M-77"_qs), area(1, u"000000555"_qs, u"E"_qs, u"40"_qs),
        property(u"000000556"_qs, u"null"_qs, u"12"_qs)},
       {{u"A2"_qs, u" M-77 "_qs}, {u"E2"_qs, u"45"_qs},
        {u"A3"_qs, u"M-404"_qs}, {u"E3"_qs, u"abc"_qs},
        {u"A4"_qs, u"12"_qs}, {u"E4"_qs, u"7,5"_qs}},
       0,
       {},
       {{builtAreas(u"000000555"_qs), u"00001|45|45|1ECADASTRA"_qs},
        {totalOf(u"000000555"_qs), u"45|1ECADASTRA"_qs},
        {newArea(u"000000556"_qs),
         u"00003|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|19.12.2017|19.12.2017|7,5|7,5|0|RECADASTRA"_qs},
        {characteristicsOf(u"000000556"_qs),
         u"0015/0001; 0016/0002; 0017/0002; 0018/0002; 0019/0003; 0002/0006; 0020/0003; 0021/0004; 0022/0004; "
         u"0023/0004; 0024/0003; 0025/0003; 0026/0002; 0027/0003; 0028/0001"_qs},
        {history(), u"000000555|40|45|RECADASTRA|ÁREA AUTORIZADA; 000000556|0|7,5|RECADASTRA|ÁREA AUTORIZADA"_qs}},
       {{2, u"M-77"_qs}, {3, u"M-404"_qs}}},

      // Grouped code; K equal to J (as text) skips even a counted property;
      // a new area first sets the land area's characteristics.
      {"Brindaval_groupedCode_KequalsJ_landCharacteristics",
       u"RecadastramentoBrindaval"_qs,
       {property(u"0000.0000.123"_qs, u"100"_qs), area(1, u"0000.0000.123"_qs, u"E"_qs, u"100"_qs),
        property(u"0000.1234.567"_qs), area(2, u"0000.1234.567"_qs, u"E"_qs, u"1"_qs),
        area(3, u"0000.1234.567"_qs, u"E"_qs, u"1"_qs),
        property(u"0000.0000.777"_qs), area(4, u"0000.0000.777"_qs, u"E"_qs, u"1"_qs),
        area(5, u"0000.0000.777"_qs, u"E"_qs, u"1"_qs),
        property(u"0000.0000.888"_qs), area(6, u"0000.0000.888"_qs, u"T"_qs, u"500"_qs),
        characteristic(6, u"T"_qs, u"0021"_qs, u"0001"_qs), characteristic(6, u"T"_qs, u"0023"_qs, u"0001"_qs),
        characteristic(6, u"T"_qs, u"0024"_qs, u"0001"_qs),
        area(7, u"0000.0000.999"_qs, u"E"_qs, u"3"_qs),
        property(u"0000.0000.555"_qs), area(8, u"0000.0000.555"_qs, u"E"_qs, u"3"_qs)},
       {{u"A2"_qs, u"123"_qs}, {u"J2"_qs, u"12.5"_qs}, {u"K2"_qs, u"12,5"_qs},
        {u"A3"_qs, u"1234567"_qs}, {u"J3"_qs, u"50"_qs}, {u"K3"_qs, u"50"_qs},
        {u"A4"_qs, u"777"_qs}, {u"J4"_qs, u"1"_qs}, {u"K4"_qs, u"2"_qs},
        {u"A5"_qs, u"888"_qs}, {u"K5"_qs, u"30"_qs},
        {u"A6"_qs, u"999"_qs}, {u"K6"_qs, u"5"_qs},   // not registered
        {u"A7"_qs, u"555"_qs}},                       // J and K both empty
       1,
       {},
       {{builtAreas(u"0000.0000.123"_qs), u"00001|12,5|12,5|RECADASTRA"_qs},
        {totalOf(u"0000.0000.123"_qs), u"12,5|RECADASTRA"_qs},
        {newArea(u"0000.0000.888"_qs),
         u"00004|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|01.03.2016|01.03.2016|30|30|0|RECADASTRA"_qs},
        {characteristicsOf(u"0000.0000.888"_qs), u"0013/0004; 0007/0002; 0008/0001"_qs},
        {u"select COD_CRT_REL, COD_DCR_REL from IP_REL_AREAS where COD_ARE_REL = 6 order by 1"_qs,
         u"0021|0006; 0023|0002; 0024|0001"_qs},
        {builtAreas(u"0000.0000.999"_qs), u"00001|3|3|"_qs},
        {builtAreas(u"0000.0000.555"_qs), u"00001|3|3|"_qs},
        {u"select count(*) from IP_HIS_ALTERACOES"_qs, u"2"_qs}},
       {{2, u"0000.0000.123"_qs}, {3, u"0000.1234.567"_qs}}},

      {"Oltrema_noCreateBranch",
       u"RecadastramentoOltrema"_qs,
       {property(u"000000010"_qs), property(u"000000011"_qs), area(1, u"000000011"_qs, u"E"_qs, u"1"_qs),
        area(2, u"000000011"_qs, u"E"_qs, u"1"_qs), property(u"000000012"_qs, u"10"_qs),
        area(3, u"000000012"_qs, u"E"_qs, u"10"_qs)},
       {{u"A2"_qs, u"10"_qs}, {u"B2"_qs, u"5"_qs}, {u"A3"_qs, u"11"_qs}, {u"A4"_qs, u"12"_qs}, {u"B4"_qs, u"12"_qs}},
       1,
       {},
       {{builtAreas(u"000000010"_qs), QString()},
        {totalOf(u"000000010"_qs), u"|"_qs},
        {builtAreas(u"000000012"_qs), u"00001|12|12|RECADASTRA"_qs},
        {totalOf(u"000000012"_qs), u"12|RECADASTRA"_qs}}},

      // Areas marked '1000'/'0001' are left out of the count, the old value
      // and the update; the total still moves by the unmarked area's change.
      {"Cespiara_markedAreasLeftOut",
       u"RecadastramentoCespiara"_qs,
       {property(u"000000020"_qs, u"140"_qs), area(1, u"000000020"_qs, u"E"_qs, u"100"_qs),
        characteristic(1, u"E"_qs, u"1000"_qs, u"0001"_qs), area(2, u"000000020"_qs, u"E"_qs, u"40"_qs),
        property(u"000000021"_qs, u"9"_qs), area(3, u"000000021"_qs, u"E"_qs, u"9"_qs),
        characteristic(3, u"E"_qs, u"1000"_qs, u"0001"_qs),
        property(u"000000022"_qs), area(4, u"000000022"_qs, u"E"_qs, u"1"_qs),
        area(5, u"000000022"_qs, u"E"_qs, u"1"_qs), area(6, u"000000022"_qs, u"E"_qs, u"1"_qs),
        characteristic(6, u"E"_qs, u"1000"_qs, u"0001"_qs),
        property(u"000000023"_qs, u"5"_qs), area(7, u"000000023"_qs, u"E"_qs, u"5"_qs),
        characteristic(7, u"E"_qs, u"1000"_qs, u"0002"_qs),
        property(u"000000024"_qs)},
       {{u"A2"_qs, u"20"_qs}, {u"B2"_qs, u"50"_qs}, {u"A3"_qs, u"21"_qs}, {u"B3"_qs, u"99"_qs},
        {u"A4"_qs, u"22"_qs}, {u"A5"_qs, u"23"_qs}, {u"B5"_qs, u"6"_qs}, {u"A6"_qs, u"24"_qs}, {u"B6"_qs, u"6"_qs}},
       1,
       {},
       {{builtAreas(u"000000020"_qs), u"00001|100|100|; 00001|50|50|RECADASTRA"_qs},
        {totalOf(u"000000020"_qs), u"150|RECADASTRA"_qs},
        {builtAreas(u"000000021"_qs), u"00001|9|9|"_qs},
        {builtAreas(u"000000023"_qs), u"00001|6|6|RECADASTRA"_qs},
        {builtAreas(u"000000024"_qs), QString()},
        {history(), u"000000020|40|50|RECADASTRA|ÁREA AUTORIZADA; 000000023|5|6|RECADASTRA|ÁREA AUTORIZADA"_qs}}},

      // The accumulating family: the worked example (areas 60 and 45 in one
      // zone), the zone before the code, a fall below zero, a new area.
      {"Bosquela_accumulates_onFirstByZoneThenCode",
       u"RecadastramentoBosquela"_qs,
       {property(u"000001234"_qs, u"105"_qs), area(7, u"000001234"_qs, u"E"_qs, u"60"_qs),
        area(3, u"000001234"_qs, u"E"_qs, u"45"_qs),
        property(u"000000002"_qs, u"0"_qs), area(1, u"000000002"_qs, u"E"_qs, u"10"_qs, u"00002"_qs),
        area(9, u"000000002"_qs, u"E"_qs, u"20"_qs, u"00001"_qs),
        property(u"000000003"_qs, u"50"_qs), area(10, u"000000003"_qs, u"E"_qs, u"100"_qs),
        property(u"000000004"_qs)},
       {{u"A2"_qs, u"1234"_qs}, {u"B2"_qs, u"110"_qs},
        {u"A3"_qs, u"2"_qs}, {u"B3"_qs, u"25"_qs},
        {u"A4"_qs, u"3"_qs}, {u"B4"_qs, u"20"_qs},
        {u"A5"_qs, u"4"_qs}, {u"B5"_qs, u"12.5"_qs}},
       0,
       {},
       {{u"select COD_ARE, MEDIDA_ARE, AUTAREAE_ARE, LOGIN_ALT_ARE from IP_CAD_AREAS where COD_IPT_ARE = "
         "'000001234' order by COD_ARE"_qs,
         u"3|95|95|RECADASTRA; 7|60|60|"_qs},
        {totalOf(u"000001234"_qs), u"155|RECADASTRA"_qs},
        {builtAreas(u"000000002"_qs), u"00002|10|10|; 00001|25|25|RECADASTRA"_qs},
        {totalOf(u"000000002"_qs), u"25|RECADASTRA"_qs},
        {builtAreas(u"000000003"_qs), u"00001|20|20|RECADASTRA"_qs},
        {totalOf(u"000000003"_qs), u"-30|RECADASTRA"_qs},
        {newArea(u"000000004"_qs),
         u"00001|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|23.01.2015|23.01.2015|12,5|12,5|0|RECADASTRA"_qs},
        {totalOf(u"000000004"_qs), u"12,5|RECADASTRA"_qs},
        {u"select count(*) from IP_REL_AREAS"_qs, u"0"_qs},
        {history(), u"000001234|60|110|RECADASTRA|ÁREA AUTORIZADA; 000000002|20|25|RECADASTRA|ÁREA AUTORIZADA; "
                    u"000000003|100|20|RECADASTRA|ÁREA AUTORIZADA; 000000004|0|12,5|RECADASTRA|ÁREA AUTORIZADA"_qs}}},

      // Width 11, area in C, last row 783: row 784 is never read.
      {"Nortacu_code11_areaInC_lastRow783",
       u"RecadastramentoNortacu"_qs,
       {property(u"00000000077"_qs), property(u"00000000078"_qs)},
       {{u"A2"_qs, u"77"_qs}, {u"B2"_qs, u"1"_qs}, {u"C2"_qs, u"33"_qs},
        {u"A784"_qs, u"78"_qs}, {u"C784"_qs, u"10"_qs}},
       0,
       {},
       {{newArea(u"00000000077"_qs),
         u"00001|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|09.05.2018|09.05.2018|33|33|0|RECADASTRA"_qs},
        {characteristicsOf(u"00000000077"_qs), u"0004/0001; 0005/0030"_qs},
        {builtAreas(u"00000000078"_qs), QString()}},
       {{783, u"00000000000"_qs}}},

      {"Vrendova_areaInJ_itsOwnTagsAndTexts",
       u"RecadastramentoVrendova"_qs,
       {property(u"000000005"_qs, u"50"_qs), area(1, u"000000005"_qs, u"E"_qs, u"50"_qs), property(u"000000006"_qs)},
       {{u"A2"_qs, u"5"_qs}, {u"B2"_qs, u"1"_qs}, {u"J2"_qs, u"70"_qs}, {u"A3"_qs, u"6"_qs}, {u"J3"_qs, u"8"_qs}},
       0,
       {},
       {{builtAreas(u"000000005"_qs), u"00001|70|70|ORTEVA"_qs},
        {totalOf(u"000000005"_qs), u"70|RECADASTRA"_qs},
        {newArea(u"000000006"_qs),
         u"00001|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO ORTEVA|06.11.2018|06.11.2018|8|8|0|ORTEVA"_qs},
        {u"select COD_CRT_REL, COD_DCR_REL, QTD_REL, LOGIN_INC_REL from IP_REL_AREAS"_qs, u"0001|0001|0|ORTEVA"_qs},
        {history(), u"000000005|50|70|ORTEVA|ÁREA MEDIDA PELA ORTEVA; 000000006|0|8|ORTEVA|ÁREA MEDIDA PELA ORTEVA"_qs}}},
  };
}

// The label replaces GoogleTest's running number, so a case can be picked with a filter by name
// and keeps its name when others are added before it.
INSTANTIATE_TEST_SUITE_P(Members, ReregistrationMemberTest, ::testing::ValuesIn(memberCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// A measured area that is not a number ends the run at its row; rows before
// it keep their changes (committed in groups), the failing row keeps none.
struct ErrorCase {
  // Used only for the trace of a failure and never as a test name, so blanks and commas are
  // allowed here, unlike in MemberCase.
  const char* label;
  QString routine;
  // Only the failing row, which must be row 3: the test puts a good row 2 in front and expects the
  // error at 3.
  std::vector<FixtureCell> cells;
  // Quotes the text as it stood when it was converted, after the change of points to commas, and
  // not as the cell holds it.
  QString error;
};

using ReregistrationErrorTest = ReregistrationTest;

// Each case puts one good row before the bad one, so a single run shows both halves of the rule:
// the earlier row is kept although the run failed, and the failing row leaves no area, total or
// history behind. Both routines used here are listed as Grouped in the roster test; a WholeRun
// routine would lose row 2 as well.
TEST_F(ReregistrationErrorTest, NonNumericMeasuredAreaEndsTheRun) {
  // The code in A3 picks the branch: property 3 has one built area and is updated, property 4 has
  // none and would get a new one. In the first case B3 is absent, and an absent cell counts as an
  // empty text that cannot be converted, not as zero.
  const ErrorCase cases[] = {
      {"empty, update branch", u"RecadastramentoTabirana"_qs, {{u"A3"_qs, u"3"_qs}},
       u"'' is not a valid floating point value"_qs},
      {"points become commas, create branch", u"RecadastramentoTabirana"_qs,
       {{u"A3"_qs, u"4"_qs}, {u"B3"_qs, u"1.2.3"_qs}}, u"'1,2,3' is not a valid floating point value"_qs},
      {"accumulate branch", u"RecadastramentoBosquela"_qs, {{u"A3"_qs, u"3"_qs}, {u"B3"_qs, u"12a"_qs}},
       u"'12a' is not a valid floating point value"_qs},
      {"accumulate create branch", u"RecadastramentoBosquela"_qs, {{u"A3"_qs, u"4"_qs}, {u"B3"_qs, u"-"_qs}},
       u"'-' is not a valid floating point value"_qs},
  };
  for (const ErrorCase& c : cases) {
    // Names the case in every failure below, since all of them share the same lines.
    SCOPED_TRACE(c.label);
    // GoogleTest calls SetUp() once for the whole test, so the loop has to clear the tables
    // itself. Otherwise the history of the previous case would remain and the count of 1 at the
    // end would fail from the second case on.
    SetUp();
    seed({property(u"000000001"_qs, u"10"_qs), area(1, u"000000001"_qs, u"E"_qs, u"10"_qs),
          property(u"000000003"_qs, u"10"_qs), area(3, u"000000003"_qs, u"E"_qs, u"10"_qs),
          property(u"000000004"_qs)});
    // The good row: the area goes from 10 to 11, and so does the total, 10 - 10 + 11.
    std::vector<FixtureCell> cells = {{u"A2"_qs, u"1"_qs}, {u"B2"_qs, u"11"_qs}};
    cells.insert(cells.end(), c.cells.begin(), c.cells.end());
    const RunOutcome outcome = run(c.routine, cells);
    EXPECT_EQ(outcome.error, c.error);
    // The row comes from the error itself, while the next check takes it from the label on the
    // screen. Both must name the failing row, which also shows that the run did not go on to a
    // later one.
    EXPECT_EQ(outcome.errorRow, 3);
    EXPECT_EQ(outcome.ui.row, 3);
    EXPECT_TRUE(outcome.ui.messages.isEmpty());
    // The work done before the error was committed, although the run as a whole failed.
    EXPECT_EQ(table(totalOf(u"000000001"_qs)), u"11|RECADASTRA"_qs);
    // The old total with an empty tag: nothing of the failing row reached the property.
    EXPECT_EQ(table(totalOf(u"000000003"_qs)), u"10|"_qs);
    // In the create cases no half-made area may remain. In the update cases property 4 is not in
    // the sheet, so this holds there too.
    EXPECT_EQ(table(builtAreas(u"000000004"_qs)), QString());
    // The one history row belongs to row 2.
    EXPECT_EQ(database().value(u"select count(*) from IP_HIS_ALTERACOES"_qs), u"1"_qs);
  }
}

// Needs no database or workbook, as it only looks the routines up by name and compares their
// settings. A changed row limit or transaction mode shows up here even when no sheet in the other
// tests reaches it.
TEST(ReregistrationRoster, AllThirteenWithTheirRowsAndTransactions) {
  const struct {
    const char* name;
    // The last row that is still read, counted in sheet rows: with 783, row 783 is processed and
    // row 784 is not.
    int lastRow;
    // Decides what survives an error: with Grouped the rows before it keep their changes, with
    // WholeRun the whole run is undone, as the Quentaba error case shows.
    Transactions transactions;
  } expected[] = {
      {"RecadastramentoTabirana", 9999, Transactions::Grouped},  {"RecadastramentoMolvena", 9999, Transactions::Grouped},
      {"RecadastramentoPirasco", 999, Transactions::Grouped},    {"RecadastramentoQuentaba", 2599, Transactions::WholeRun},
      {"RecadastramentoVessiro", 3899, Transactions::WholeRun},  {"RecadastramentoLadorna", 3899, Transactions::WholeRun},
      {"RecadastramentoFenestro", 9999, Transactions::Grouped},  {"RecadastramentoBrindaval", 2599, Transactions::Grouped},
      {"RecadastramentoOltrema", 9999, Transactions::Grouped},   {"RecadastramentoCespiara", 9999, Transactions::Grouped},
      {"RecadastramentoBosquela", 9999, Transactions::Grouped},  {"RecadastramentoNortacu", 783, Transactions::Grouped},
      {"RecadastramentoVrendova", 1642, Transactions::Grouped},
  };
  for (const auto& e : expected) {
    const Routine* routine = findRoutine(QString::fromLatin1(e.name));
    // Must be an ASSERT, because the lines below dereference the pointer. It leaves the whole
    // test, so names after a missing one are not checked.
    ASSERT_NE(routine, nullptr) << e.name;
    // Reading starts at sheet row 2 for every routine in the list, which is why the test workbooks
    // put their first data in A2.
    EXPECT_EQ(routine->firstRow, 2) << e.name;
    EXPECT_EQ(routine->lastRow, e.lastRow) << e.name;
    EXPECT_EQ(routine->transactions, e.transactions) << e.name;
    EXPECT_FALSE(routine->description.empty()) << e.name;
  }
}

}  // namespace
