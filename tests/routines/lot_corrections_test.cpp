// The lot corrections on real workbooks and a real database: the zones of
// whole streets, the reload of lot characteristic '7010', and the base
// letter of the lot area.

#include "reregistration_support.h"
#include "support/RecordingFrontEnd.h"
#include "support/RunProgram.h"

using namespace conversor;
using namespace conversor::test;
using namespace conversor::test::reregistration;

namespace {

// Seeds property and area rows, runs a routine by name over a handful of workbook cells, and reads
// the tables back as one text, fields joined by '|' and rows by '; '. Three fixtures share that
// path, one for each routine, and differ in what they seed. The database lasts for a whole suite
// of tests, so the set-ups clear what earlier tests left, and a trigger or constraint made by a
// test has to be dropped by it. Refused or broken runs are judged by the tables being as they were
// before, besides the error and its row.
struct StreetLot {
  const char* code;
  int neighbourhood;
  const char* block;
};

// The values go into the SQL text as they are, so a code or block must hold neither a single quote
// nor a '%1'-like marker. The company is fixed at 1.
QString streetProperty(const QString& code, int street, int neighbourhood, const QString& block) {
  return QStringLiteral("insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_LOG_IPT, COD_BAI_IPT, QUADRA_IPT) "
                        "values (1, '%1', %2, %3, '%4')")
      .arg(code)
      .arg(street)
      .arg(neighbourhood)
      .arg(block);
}

// Watches the order of the updates as well as their result: a trigger notes each updated area in
// LOT_LOG, and the tests read that log back.
class StreetZoneTest : public ReregistrationTest {
 protected:
  // The base goes first because the statements below need the database open and IP_CAD_AREAS in
  // place.
  static void SetUpTestSuite() {
    ReregistrationTest::SetUpTestSuite();
    // The lot areas that each update changed, in the order of the updates.
    database().exec(u"create table LOT_LOG (N integer, CODE varchar(20))"_qs);
    // The generator is not reset between tests, so N gives the order of two log rows and nothing
    // more; its first value in a test can be any number.
    database().exec(u"create generator GEN_LOT_LOG"_qs);
    // The trigger fires once per updated row, even where the zone stays the same, so an area
    // updated twice appears twice in the log. Its rows belong to the run's transaction and go with
    // it when that is undone.
    database().exec(u"create trigger T_LOT_LOG for IP_CAD_AREAS after update as begin "
                    "insert into LOT_LOG values (gen_id(GEN_LOT_LOG, 1), new.COD_IPT_ARE); end"_qs);
  }

  // The log is emptied after the base set-up, so that an update made there could not appear in a
  // test's log.
  void SetUp() override {
    ReregistrationTest::SetUp();
    database().exec(u"delete from LOT_LOG"_qs);
  }

  // Seeds the properties of `street`, each with a lot area in zone 00099.
  static void seedStreet(int street, const std::vector<StreetLot>& lots) {
    // Static, so the area codes go on rising over all calls and tests of the process. They stay
    // far below 900, from where the test below numbers its own areas.
    static int areaCode = 0;
    for (const StreetLot& lot : lots) {
      // No case writes zone 00099, so a lot that still holds it after the run was not touched.
      seed({streetProperty(QString::fromLatin1(lot.code), street, lot.neighbourhood, QString::fromLatin1(lot.block)),
            area(++areaCode, QString::fromLatin1(lot.code), u"T"_qs, u"0"_qs, u"00099"_qs)});
    }
  }
};

// All cases go through a single run, each with its own street. A filter that reached too far would
// therefore show as a change in the lots of another case.
TEST_F(StreetZoneTest, UpdatesTheLotsOfEachStreetNarrowedToItsNeighbourhoodsAndBlocks) {
  struct Case {
    const char* what;
    int row;
    // Text or number: one case gives its street as 90.0 to check that a number cell finds the same
    // street as a text cell.
    CellValue street;  // A
    const char* zone;  // D
    const char* blocks;           // E
    const char* neighbourhoods;   // F
    // Must be the number written in `street`: the lots are seeded under this one, while the
    // routine looks for the one in the cell.
    int streetCode;
    // Listed and stored blocks match by their padded form. For "12, 7,3" the stored "12", "7" and
    // "00003" are changed, and "8", which is not listed, is not.
    std::vector<StreetLot> lots;
    const char* changed;  // the lots changed: in the order of the updates where E lists blocks
    // The zone as stored, padded to five digits: "4" in D becomes 00004, and an empty D becomes
    // 00000.
    const char* zoneWritten;
  } const cases[] = {
      {"blocks in the order listed", 2, u"10"_qs, "4", "12, 7,3", "", 10,
       {{"P10a", 1, "12"}, {"P10b", 1, "7"}, {"P10c", 1, "00003"}, {"P10d", 1, "8"}}, "P10a; P10b; P10c", "00004"},
      {"a list ending in a comma adds block 00000", 3, u"20"_qs, "5", "12,", "", 20,
       {{"P20a", 1, "12"}, {"P20b", 1, ""}, {"P20c", 1, "13"}}, "P20a; P20b", "00005"},
      {"two commas give block 00000 between", 4, u"30"_qs, "6", "3,,1", "", 30,
       {{"P30a", 1, "1"}, {"P30b", 1, "0"}, {"P30c", 1, "3"}}, "P30c; P30b; P30a", "00006"},
      {"a long block counts by its first five", 5, u"40"_qs, "7", "1234567", "", 40,
       {{"P40a", 1, "12345"}, {"P40b", 1, "34567"}}, "P40a", "00007"},
      {"no block, no neighbourhood, empty zone: the whole street", 6, u"50"_qs, "", "", "", 50,
       {{"P50a", 1, "1"}}, "P50a", "00000"},
      {"one neighbourhood", 7, u"60"_qs, "8", "", "3", 60,
       {{"P60a", 3, "1"}, {"P60b", 4, "1"}}, "P60a", "00008"},
      {"several neighbourhoods, blanks around them", 8, u"70"_qs, "9", "", " 3 , 5", 70,
       {{"P70a", 5, "1"}, {"P70b", 4, "1"}, {"P70c", 3, "1"}}, "P70a; P70c", "00009"},
      {"neighbourhood and block together", 9, u"80"_qs, "10", "9", "3", 80,
       {{"P80a", 3, "9"}, {"P80b", 3, "8"}, {"P80c", 4, "9"}}, "P80a", "00010"},
      {"a street in a number cell", 10, 90.0, "11", "", "", 90, {{"P90a", 1, "1"}}, "P90a", "00011"},
      {"the last row", 2899, u"95"_qs, "12", "", "", 95, {{"P95a", 1, "1"}}, "P95a", "00012"},
      {"past the last row", 2900, u"96"_qs, "13", "", "", 96, {{"P96a", 1, "1"}}, "", ""},
  };
  std::vector<FixtureCell> cells;
  for (const Case& c : cases) {
    seedStreet(c.streetCode, c.lots);
    cells.push_back({QStringLiteral("A%1").arg(c.row), c.street});
    cells.push_back({QStringLiteral("D%1").arg(c.row), QString::fromLatin1(c.zone)});
    cells.push_back({QStringLiteral("E%1").arg(c.row), QString::fromLatin1(c.blocks)});
    cells.push_back({QStringLiteral("F%1").arg(c.row), QString::fromLatin1(c.neighbourhoods)});
  }
  // Another company's area of a street property, and a built area of one:
  // neither is a lot area of company 1.
  seed({area(900, u"P90a"_qs, u"E"_qs, u"0"_qs, u"00099"_qs),
        u"insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE) "
        "values (2, 901, 'T', 'P90a', '00099')"_qs});
  // A row without a street does nothing, whatever else it holds.
  cells.push_back({u"D20"_qs, u"1"_qs});
  cells.push_back({u"E20"_qs, u"1,2"_qs});

  const RunOutcome outcome = run(u"Tremossa"_qs, cells);
  ASSERT_EQ(outcome.error, QString());
  // The message says 0 although zones were written, so the effect of the run has to be read from
  // the tables below.
  EXPECT_EQ(outcome.ui.messages, QStringList{u"Quantidade 0"_qs});
  // The walk ends at row 2899 although the sheet has a filled row 2900.
  EXPECT_EQ(outcome.ui.row, 2899);
  // The number cell 90.0 is shown as "90", without a decimal part.
  EXPECT_EQ(outcome.ui.keys.at(10), u"90"_qs);
  // at() needs an entry for row 20: the row without a street still shows its key, an empty one.
  EXPECT_EQ(outcome.ui.keys.at(20), QString());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first three characters name the case: "P10a" gives "P10", which the lots of no other
    // street start with.
    const QString prefix = QString::fromLatin1(c.lots.front().code).left(3);
    const bool ordered = *c.blocks != '\0';  // one update for the whole street otherwise
    // The blocks "3,,1" show that N follows the list: they must give "P30c; P30b; P30a", the
    // reverse of the order by code. Without blocks, one update reaches all the lots in an order
    // the engine chooses, so the log is sorted by code instead.
    EXPECT_EQ(table(QStringLiteral("select CODE from LOT_LOG where CODE starting with '%1' order by %2")
                        .arg(prefix, ordered ? u"N"_qs : u"CODE"_qs)),
              QString::fromLatin1(c.changed));
    for (const StreetLot& lot : c.lots) {
      // A plain search in the text is enough because no lot code is part of another.
      const bool changed = QString::fromLatin1(c.changed).contains(QString::fromLatin1(lot.code));
      // Company and kind are needed for P90a, which also has areas 900 and 901; without them three
      // rows would come back. An untouched lot has no login, hence "00099|" with nothing after the
      // bar.
      EXPECT_EQ(table(QStringLiteral("select COD_ZNA_ARE, LOGIN_ALT_ARE from IP_CAD_AREAS where COD_EMP_ARE = 1 "
                                     "and TP_ARE = 'T' and COD_IPT_ARE = '%1'")
                          .arg(QString::fromLatin1(lot.code))),
                changed ? QString::fromLatin1(c.zoneWritten) + u"|#RECADA#"_qs : u"00099|"_qs)
          << lot.code;
    }
  }
  // Sorting by the first column puts area 900 of company 1 before area 901 of company 2.
  EXPECT_EQ(table(u"select COD_EMP_ARE, TP_ARE, COD_ZNA_ARE from IP_CAD_AREAS where COD_ARE >= 900 order by 1"_qs),
            u"1|E|00099; 2|T|00099"_qs);
}

// Streets 1 and 2 are updated by rows 2 and 3 before row 4 is refused, so there is work to undo
// when the error comes.
TEST_F(StreetZoneTest, ARefusedUpdateUndoesTheWholeRun) {
  seedStreet(1, {{"Q1", 1, "1"}});
  seedStreet(2, {{"Q2", 1, "1"}});
  seedStreet(3, {{"Q3", 1, "1"}});
  // The exception must exist before the trigger that names it, and for the same reason the trigger
  // is dropped first below.
  database().exec(u"create exception E_LOT_REFUSED 'lot area refused'"_qs);
  database().exec(u"create trigger T_LOT_REFUSE for IP_CAD_AREAS before update as begin "
                  "if (new.COD_IPT_ARE = 'Q3') then exception E_LOT_REFUSED; end"_qs);

  const RunOutcome outcome = run(u"Tremossa"_qs, {{u"A2"_qs, u"1"_qs}, {u"D2"_qs, u"7"_qs},
                                               {u"A3"_qs, u"2"_qs}, {u"D3"_qs, u"7"_qs},
                                               {u"A4"_qs, u"3"_qs}, {u"D4"_qs, u"7"_qs}});
  // Dropped before the checks, since the database goes on to serve the other tests of the suite.
  database().exec(u"drop trigger T_LOT_REFUSE"_qs);
  database().exec(u"drop exception E_LOT_REFUSED"_qs);

  EXPECT_TRUE(outcome.error.contains(u"lot area refused"_qs)) << outcome.error.toStdString();
  EXPECT_EQ(outcome.errorRow, 4);
  // The closing message belongs to a run that reached its end, so none may appear here.
  EXPECT_TRUE(outcome.ui.messages.isEmpty());
  // The query has no filter, so it also needs the table to hold just the three areas seeded here.
  EXPECT_EQ(table(u"select COD_ZNA_ARE, LOGIN_ALT_ARE from IP_CAD_AREAS order by COD_IPT_ARE"_qs),
            u"00099|; 00099|; 00099|"_qs);
}

TEST_F(StreetZoneTest, RunsFromTheCommandLine) {
  seedStreet(5, {{"R1", 2, "4"}, {"R2", 3, "4"}});
  const QString workbook = database().folder() + u"/streets.xls"_qs;
  // Street 5, block 4 and neighbourhood 2 fit R1. R2 has the same street and block but
  // neighbourhood 3, so it must keep its zone.
  writeWorkbook(workbook, {{u"A2"_qs, 5.0}, {u"D2"_qs, u"21"_qs}, {u"E2"_qs, u"4"_qs}, {u"F2"_qs, u"2"_qs}});
  database().detach();  // one process at a time opens the file
  const ProgramRun done =
      runConversor({u"run"_qs, u"Tremossa"_qs, workbook, u"--database"_qs, database().path()}, database().folder());
  EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  EXPECT_EQ(done.out, u"Quantidade 0\n"_qs);
  EXPECT_EQ(table(u"select COD_IPT_ARE, COD_ZNA_ARE, LOGIN_ALT_ARE from IP_CAD_AREAS order by COD_IPT_ARE"_qs),
            u"R1|00021|#RECADA#; R2|00099|"_qs);
}

// Tests the reload with seeds that differ from a deleted row in one respect at a time: another
// company, another characteristic, or a lot the workbook does not list.
class LotCharacteristicTest : public ReregistrationTest {
 protected:
  void SetUp() override {
    ReregistrationTest::SetUp();
    // Of the four characteristic rows below, the two of company 1 with '7010' must go, even that
    // of area 4, which is not listed. The '0015' row and the row of company 2 must stay.
    seed({
        // Listed: lot area 1 (and a built area, 2), lot area 3, lot area 5.
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_STR_IPT) values (1, '000000123', '0001')"_qs,
        area(1, u"000000123"_qs, u"T"_qs, u"0"_qs), area(2, u"000000123"_qs, u"E"_qs, u"0"_qs),
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_STR_IPT) values (1, '000000456', '0001')"_qs,
        area(3, u"000000456"_qs, u"T"_qs, u"0"_qs),
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_STR_IPT) values (1, '000000321', '0001')"_qs,
        area(5, u"000000321"_qs, u"T"_qs, u"0"_qs),
        // Not listed: lot area 4.
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_STR_IPT) values (1, '000000789', '0001')"_qs,
        area(4, u"000000789"_qs, u"T"_qs, u"0"_qs),
        // Listed, with a built area only.
        u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, COD_STR_IPT) values (1, '000000999', '0001')"_qs,
        area(6, u"000000999"_qs, u"E"_qs, u"0"_qs),
        // The rows of an earlier survey and others that stay.
        u"insert into IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, COD_CRT_REL, COD_DCR_REL, "
        "QTD_REL) values (1, 1, 1, 'T', '7010', '0001', 3)"_qs,
        u"insert into IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, COD_CRT_REL, COD_DCR_REL, "
        "QTD_REL) values (1, 2, 4, 'T', '7010', '0002', 4)"_qs,
        u"insert into IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, COD_CRT_REL, COD_DCR_REL, "
        "QTD_REL) values (2, 3, 4, 'T', '7010', '0001', 5)"_qs,
        u"insert into IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, COD_CRT_REL, COD_DCR_REL, "
        "QTD_REL) values (1, 4, 1, 'T', '0015', '0001', 6)"_qs,
    });
    // New rows draw codes above the seeded ones.
    database().value(u"select gen_id(GEN_IP_REL_AREAS, 100 - gen_id(GEN_IP_REL_AREAS, 0)) from RDB$DATABASE"_qs);
  }

  // COD_REL is left out because new rows draw it from a generator, so it would differ from run to
  // run. The sort makes the text independent of the order of storage.
  static QString characteristics() {
    return table(u"select COD_EMP_REL, COD_ARE_REL, TP_ARE_REL, COD_CRT_REL, COD_DCR_REL, QTD_REL, LOGIN_INC_REL "
                 "from IP_REL_AREAS order by COD_EMP_REL, COD_CRT_REL, COD_ARE_REL"_qs);
  }
  // COD_STR_IPT is where a reload leaves its mark on the property: seeded as 0001, it becomes
  // 0002.
  static QString streets() { return table(u"select COD_IPT, COD_STR_IPT from IP_CAD_IPTU order by COD_IPT"_qs); }
};

TEST_F(LotCharacteristicTest, ReloadsCharacteristic7010OfTheListedLots) {
  // Keys are padded to nine digits, so "123" and the number 456.0 find 000000123 and 000000456.
  // The quantities "12.5" and " 12,5 " must both be stored as the same number.
  const std::vector<FixtureCell> cells = {
      {u"A2"_qs, u"123"_qs}, {u"E2"_qs, u"12.5"_qs},
      {u"A3"_qs, 456.0}, {u"E3"_qs, u" 12,5 "_qs},
      {u"E4"_qs, u"7"_qs},                             // no property: skipped
      {u"A5"_qs, u"999"_qs}, {u"E5"_qs, u"abc"_qs},    // no lot area: skipped whole, E unread
      {u"A9999"_qs, u"321"_qs}, {u"E9999"_qs, u"2"_qs},
      {u"A10000"_qs, u"789"_qs}, {u"E10000"_qs, u"9"_qs},  // past the last row
  };
  const QString reloaded =
      u"1|1|T|0015|0001|6|; 1|1|T|7010|0001|12,5|RECADASTRA; 1|3|T|7010|0001|12,5|RECADASTRA; "
      "1|5|T|7010|0001|2|RECADASTRA; 2|4|T|7010|0001|5|"_qs;
  // Three properties change. 000000999 stays because it has no lot area, and 000000789 because its
  // row, 10000, lies past the last one read.
  const QString surveyed = u"000000123|0002; 000000321|0002; 000000456|0002; 000000789|0001; 000000999|0001"_qs;

  const RunOutcome first = run(u"RecadastramentoIpelanga"_qs, cells);
  ASSERT_EQ(first.error, QString());
  EXPECT_EQ(first.ui.messages, QStringList{u"Quantidade 0"_qs});
  EXPECT_EQ(first.ui.keys.at(2), u"000000123"_qs);
  // An empty A cell is padded like any other and shows nine zeros.
  EXPECT_EQ(first.ui.keys.at(4), u"000000000"_qs);
  EXPECT_EQ(first.ui.row, 9999);
  EXPECT_EQ(characteristics(), reloaded);
  EXPECT_EQ(streets(), surveyed);

  // A second run deletes the first run's rows before it inserts again.
  const RunOutcome second = run(u"RecadastramentoIpelanga"_qs, cells);
  ASSERT_EQ(second.error, QString());
  // Were the old rows kept, areas 1, 3 and 5 would each appear twice here.
  EXPECT_EQ(characteristics(), reloaded);
}

// By the time row 3 fails, the old rows are deleted and row 2 has inserted a new one. The
// comparison with the state before shows that both steps were undone.
TEST_F(LotCharacteristicTest, AFailedRunLeavesTheCharacteristicsAsTheyWere) {
  const QString before = characteristics();
  const QString streetsBefore = streets();

  // A quantity that is not a number, after a row already reloaded.
  const RunOutcome failed = run(u"RecadastramentoIpelanga"_qs, {{u"A2"_qs, u"123"_qs}, {u"E2"_qs, u"1"_qs},
                                                             {u"A3"_qs, u"456"_qs}, {u"E3"_qs, u"x1"_qs}});
  EXPECT_NE(failed.error, QString());
  EXPECT_EQ(failed.errorRow, 3);
  EXPECT_EQ(characteristics(), before);
  EXPECT_EQ(streets(), streetsBefore);

  // A workbook that cannot be opened: the deletion never runs.
  RecordingFrontEnd ui;
  // run() builds its workbook from cells, so a file that does not exist needs a direct call with a
  // connection of its own.
  db::Connection connection(database().settings());
  EXPECT_THROW(runRoutine(*findRoutine(u"RecadastramentoIpelanga"), database().folder() + u"/missing.xls"_qs,
                          connection, ui),
               RunError);
  connection.detach();
  EXPECT_EQ(characteristics(), before);
}

// Works on IP_CAD_AREA, a different table from the IP_CAD_AREAS of the tests above.
class LotBaseTest : public ReregistrationTest {
 protected:
  void SetUp() override {
    ReregistrationTest::SetUp();
    database().exec(u"delete from IP_CAD_AREA"_qs);
  }
};

TEST_F(LotBaseTest, SetsTheFirstLetterOfBOnTheLotAreaOfCodeAAsWritten) {
  struct Lot {
    int company;
    const char* kind;
    const char* code;
    // Lots start with base 'Z', so a 'Z' here means that the run must leave the lot alone.
    const char* baseAfter;
  } const lots[] = {
      {1, "T", "123", "a"},     // A " 123 ", B "abc"
      {1, "T", "000123", "Z"},  // no zeros are added to the code
      {2, "T", "123", "Z"},     // another company
      {1, "E", "123", "Z"},     // not the lot area
      {1, "T", "124", ""},      // an empty B writes the empty text
      {1, "T", "1499", "L"},    // the last row
      {1, "T", "1500", "Z"},    // past the last row
  };
  for (const Lot& lot : lots)
    database().exec(u"insert into IP_CAD_AREA (COD_EMP_ARE, TP_ARE, COD_IPT_ARE, BASE) values (?, ?, ?, 'Z')"_qs,
                    {lot.company, QString::fromLatin1(lot.kind), QString::fromLatin1(lot.code)});

  // B is trimmed before its first letter is taken: " L " gives "L" and not a blank. The code
  // 1499.0 in a number cell matches the stored "1499".
  const RunOutcome outcome = run(u"basecurivaca"_qs, {{u"A2"_qs, u" 123 "_qs}, {u"B2"_qs, u"abc"_qs},
                                                   {u"A3"_qs, u"124"_qs},
                                                   {u"B4"_qs, u"q"_qs},  // no code: skipped
                                                   {u"A1499"_qs, 1499.0}, {u"B1499"_qs, u" L "_qs},
                                                   {u"A1500"_qs, u"1500"_qs}, {u"B1500"_qs, u"X"_qs}});
  ASSERT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.ui.messages, QStringList{u"Quantidade 0"_qs});
  EXPECT_EQ(outcome.ui.row, 1499);
  // This routine shows no key for its rows, unlike the two above.
  EXPECT_TRUE(outcome.ui.keys.empty());
  // coalesce turns a null into the word 'null', so lot 124 passes only with a stored empty text.
  // Company, kind and code together pick out one lot.
  for (const Lot& lot : lots)
    EXPECT_EQ(database().value(u"select coalesce(BASE, 'null') from IP_CAD_AREA where COD_EMP_ARE = ? and TP_ARE = ? and "
                               "COD_IPT_ARE = ?"_qs,
                               {lot.company, QString::fromLatin1(lot.kind), QString::fromLatin1(lot.code)}),
              QString::fromLatin1(lot.baseAfter))
        << lot.company << lot.kind << lot.code;
}

}  // namespace
