// The street-section routines on real workbooks: which sections each row
// reaches, and which bad rows end the run or are only listed.

#include <gtest/gtest.h>

#include "support/RecordingFrontEnd.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::CellValue;
using conversor::test::FixtureCell;
using conversor::test::RecordingFrontEnd;

namespace {

// What a routine does with a row: the sections it changed ("year|type|
// sector|block|value|factor|login"; "" for none), or:
constexpr const char* kListed = "listed";  // "Linha r ignorada: ..." and nothing changed
// Under SecaoCurivaca only the last case ends the run; under Secoes the last four do, because a
// street or factor it cannot read is fatal there and not merely listed.
constexpr const char* kEnds = "ends";      // the run ends at the row

// One input row and its outcome for each routine. The letters are the workbook columns; C is
// absent because sectionCode() supplies it. The two outcome strings use the format changed()
// returns, with several sections joined by "; ", or hold kListed or kEnds.
struct Case {
  const char* name;
  QString a, b, d;
  // A CellValue and not a QString, so that a case can hold a real number cell (35.5) beside the
  // text forms "35.5" and "35,5"; all three must end up as 35,5.
  CellValue e;
  QString f;
  const char* secaoCurivaca;
  const char* secoes;
};

// The trailing "||" is the empty factor and login: SecaoCurivaca writes only the value, and only
// to the padded ITBI section of 2016.
const QString kPaddedWritten = u"2016|ITBI|005|012|35,5||"_qs;

// The section code C of each case is its own, so one run shows every row's
// work apart.
const std::vector<Case> kCases = {
    {"sector and block padded only by the first", u"5"_qs, u"12"_qs, u"77"_qs, u"35.5"_qs, u"1,25"_qs,
     "2016|ITBI|005|012|35,5||",
     "2015|ITBI|5|12||1,25|ZQ; 2015|PLANTA|5|12||1,25|ZQ; 2016|ITBI|5|12||1,25|ZQ; 2016|PLANTA|5|12||1,25|ZQ"},
    {"decimal comma in E, point in F", u"5"_qs, u"12"_qs, u"77"_qs, u"35,5"_qs, u"1.25"_qs,
     "2016|ITBI|005|012|35,5||",
     "2015|ITBI|5|12||1,25|ZQ; 2015|PLANTA|5|12||1,25|ZQ; 2016|ITBI|5|12||1,25|ZQ; 2016|PLANTA|5|12||1,25|ZQ"},
    {"cells trimmed, E a number cell", u" 005 "_qs, u"012 "_qs, u" 77"_qs, 35.5, u" 1,25 "_qs,
     "2016|ITBI|005|012|35,5||",
     "2015|ITBI|005|012||1,25|ZQ; 2015|PLANTA|005|012||1,25|ZQ; 2016|ITBI|005|012||1,25|ZQ; "
     "2016|PLANTA|005|012||1,25|ZQ"},
    {"empty sector: skipped before anything is read", u"  "_qs, u"12"_qs, u"abc"_qs, u"x"_qs, u"x"_qs, "", ""},
    {"street of no section", u"5"_qs, u"12"_qs, u"78"_qs, u"35,5"_qs, u"1,25"_qs, "", ""},
    {"empty street", u"5"_qs, u"12"_qs, u""_qs, u"35,5"_qs, u"1,25"_qs, "", kEnds},
    {"street not a number", u"5"_qs, u"12"_qs, u"abc"_qs, u"35,5"_qs, u"1,25"_qs, kListed, kEnds},
    {"factor not a number", u"5"_qs, u"12"_qs, u"77"_qs, u"35,5"_qs, u"1,2x"_qs, "2016|ITBI|005|012|35,5||", kEnds},
    {"value not a number, read before the empty street", u"5"_qs, u"12"_qs, u""_qs, u"35,5x"_qs, u""_qs, kEnds,
     kEnds},
};

// seed(), addRow() and changed() all go through this code, which ties a case's workbook row to its
// database rows: case 0 is "C0" in all three.
QString sectionCode(std::size_t index) { return QStringLiteral("C%1").arg(index); }

class SectionValuesTest : public test::DatabaseTest {
 protected:
  // Each case's code names sections of three years, two definition types,
  // and its sector and block both padded and not.
  static void seed() {
    // Starting from an empty table drops what an earlier run wrote; otherwise changed() would
    // report it again and the inserts below would double the sections.
    database().exec(u"DELETE FROM IP_SECAO"_qs);
    // Twelve sections for each case: 3 years x 2 types x 2 spellings of sector and block. All lie
    // on street 77, so the case with street 78 matches none. Value, factor and login are not
    // inserted, which is how changed() tells a touched section from an untouched one.
    for (std::size_t i = 0; i < kCases.size(); ++i)
      for (int year : {2015, 2016, 2017})
        for (const char* type : {"ITBI", "PLANTA"})
          for (const auto& [sector, block] : {std::pair{"005", "012"}, std::pair{"5", "12"}})
            database().exec(u"INSERT INTO IP_SECAO (COD_EMP_SCO, ANO_STR_SCO, COD_LOG_SCO, SETOR_SCO, QUADRA_SCO, "
                            "CODD_SCO, TPDEFINICAO_SCO) VALUES (1, ?, 77, ?, ?, ?, ?)"_qs,
                            {year, QString::fromLatin1(sector), QString::fromLatin1(block), sectionCode(i),
                             QString::fromLatin1(type)});
  }

  // Lists the case's sections in which value, factor or login is no longer null, in the fixed
  // order the expected strings rely on: year, type, then sector as text, so "005" comes before
  // "5". An untouched case gives an empty string.
  static QString changed(std::size_t index) {
    QStringList out;
    for (const QStringList& row : database().rows(
             u"SELECT ANO_STR_SCO, TPDEFINICAO_SCO, SETOR_SCO, QUADRA_SCO, VALOR_SCO, FATVALORIZACAOEDIF_SCO, "
             "LOGIN_INC_SCO FROM IP_SECAO WHERE CODD_SCO = ? AND (VALOR_SCO IS NOT NULL OR "
             "FATVALORIZACAOEDIF_SCO IS NOT NULL OR LOGIN_INC_SCO IS NOT NULL) "
             "ORDER BY ANO_STR_SCO, TPDEFINICAO_SCO, SETOR_SCO"_qs,
             {sectionCode(index)}))
      out << row.join(u'|');
    return out.join(u"; "_qs);
  }

  static void addRow(std::vector<FixtureCell>& cells, int row, std::size_t index) {
    const Case& c = kCases[index];
    const auto put = [&cells, row](const char* column, const CellValue& value) {
      // Empty text leaves the cell out of the workbook altogether, so "empty street" means no D
      // cell. Text of blanks, such as the sector "  ", is still written and tests the trimming.
      if (const auto* text = std::get_if<QString>(&value); text && text->isEmpty()) return;
      cells.push_back({QString::fromLatin1(column) + QString::number(row), value});
    };
    put("A", c.a);
    put("B", c.b);
    put("C", sectionCode(index));
    put("D", c.d);
    put("E", c.e);
    put("F", c.f);
  }

  static const char* expected(const Case& c, QStringView routine) {
    return routine == u"Secoes" ? c.secoes : c.secaoCurivaca;
  }
};

// Each routine is tried in two ways. Rows that should not end the run share one workbook, then
// each row that should end it gets a workbook of its own, since nothing after it would be reached.
TEST_F(SectionValuesTest, EachRowReachesItsSectionsOrIsListedOrEndsTheRun) {
  struct Member {
    QString name;
    // The last row the routine walks to, however few are filled: starting at row 2, it shows
    // lastRow - 1 rows, so 29998 and 198.
    int lastRow;
  } const members[] = {{u"SecaoCurivaca"_qs, 29999}, {u"Secoes"_qs, 199}};
  const QString workbook = database().folder() + u"/secoes.xls"_qs;
  for (const Member& m : members) {
    // Every row that does not end the run, in one run.
    seed();
    std::vector<FixtureCell> cells;
    // Rows are handed out in rising case order and the map iterates in that order, so the listed
    // lines expected below come out in row order too.
    std::map<std::size_t, int> rowOf;
    int row = 2;
    for (std::size_t i = 0; i < kCases.size(); ++i)
      if (expected(kCases[i], m.name) != std::string_view(kEnds)) addRow(cells, rowOf[i] = row++, i);
    test::writeWorkbook(workbook, cells);
    RecordingFrontEnd ui;
    db::Connection connection(database().settings());
    EXPECT_EQ(runRoutine(*findRoutine(m.name), workbook, connection, ui), 0) << m.name.toStdString();
    connection.detach();
    // The count stays at 0 even though rows were written; this is the expected text, and the only
    // message of a completed run.
    EXPECT_EQ(ui.messages, QStringList{u"Quantidade 0"_qs}) << m.name.toStdString();
    EXPECT_EQ(ui.rowsShown.size(), m.lastRow - 1) << m.name.toStdString();
    EXPECT_EQ(ui.labels.count(Label::Label5), 0u) << m.name.toStdString();
    QStringList listed;
    for (const auto& [i, r] : rowOf) {
      const char* want = expected(kCases[i], m.name);
      const bool isListed = want == std::string_view(kListed);
      EXPECT_EQ(changed(i), isListed ? QString() : QString::fromUtf8(want))
          << m.name.toStdString() << ": " << kCases[i].name;
      if (isListed) listed << QStringLiteral("Linha %1 ignorada: ").arg(r);
    }
    // An assertion that stops the test, because the loop below indexes listLines up to this size.
    // It also proves that skipped rows and streets without a section are not listed.
    ASSERT_EQ(ui.listLines.size(), listed.size()) << m.name.toStdString();
    for (qsizetype k = 0; k < listed.size(); ++k)
      EXPECT_TRUE(ui.listLines[k].startsWith(listed[k])) << ui.listLines[k].toStdString();

    // Each row that ends the run, after a good row that stays written.
    for (std::size_t i = 0; i < kCases.size(); ++i) {
      if (expected(kCases[i], m.name) != std::string_view(kEnds)) continue;
      // The previous run left the good row's sections written, so without a fresh seed the check
      // on case 0 could pass on old data.
      seed();
      cells.clear();
      addRow(cells, 2, 0);
      addRow(cells, 3, i);
      test::writeWorkbook(workbook, cells);
      RecordingFrontEnd failing;
      db::Connection again(database().settings());
      try {
        runRoutine(*findRoutine(m.name), workbook, again, failing);
        // Reached only if the routine returns normally instead of throwing RunError.
        ADD_FAILURE() << m.name.toStdString() << " went on after: " << kCases[i].name;
      } catch (const RunError& e) {
        EXPECT_EQ(e.row(), 3) << m.name.toStdString() << ": " << kCases[i].name;
      }
      again.detach();
      // Rows before the failing one are not rolled back.
      EXPECT_EQ(changed(0), QString::fromUtf8(expected(kCases[0], m.name))) << m.name.toStdString();
      EXPECT_EQ(changed(i), QString()) << m.name.toStdString() << ": " << kCases[i].name;
      EXPECT_TRUE(failing.messages.isEmpty());
    }
  }
}

TEST_F(SectionValuesTest, TheProgramPrintsTheListedRowAndGoesOn) {
  seed();
  std::vector<FixtureCell> cells;
  addRow(cells, 2, 0);
  // An index into kCases, counted from 0, so it must follow any reordering of the table.
  addRow(cells, 3, 6);  // the street "abc"
  addRow(cells, 4, 1);
  const QString workbook = database().folder() + u"/secoes-programa.xls"_qs;
  test::writeWorkbook(workbook, cells);
  database().detach();  // one process at a time opens the file
  const test::ProgramRun run = test::runConversor(
      {u"run"_qs, u"SecaoCurivaca"_qs, workbook, u"--database"_qs, database().path()}, database().folder());
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.out.split(u'\n');
  // Two printed lines make three pieces, because the newline after the last one leaves an empty
  // string at the end.
  ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(u"Linha 3 ignorada: "_qs)) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(u"abc"_qs)) << lines[0].toStdString();
  EXPECT_EQ(lines[1], u"Quantidade 0"_qs);
  EXPECT_EQ(lines[2], QString());
  EXPECT_EQ(changed(0), kPaddedWritten);
  // The row after the listed one was still processed, and "35,5" was stored just like the "35.5"
  // of case 0.
  EXPECT_EQ(changed(1), kPaddedWritten);
}

}  // namespace
