// The debt cancellation marking on a real workbook: which debts carry
// "CANCELAR" afterwards.

#include <gtest/gtest.h>

#include "routines/Outcome.h"
#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

// Seeds debts in FI_DIVIDA, writes a workbook of registration codes in column A, runs the routine
// RecadastramentoZimbauva on it and checks the result. Debts and workbook must be in place before
// the run, which has a connection of its own, detached before the checks. One test reads
// LOGIN_ALT_DIV and the recorded front end, the other the report's row outcomes.
class DebtCancellationTest : public test::DatabaseTest {};

TEST_F(DebtCancellationTest, MarksTheModuleOneDebtsOfTheListedRegistrationsAsWritten) {
  // Each debt is inserted with 'ZQ', so a tagAfter of ZQ means the run left it alone. D1 exists in
  // companies 1 and 2 with different results, so the final lookup needs both company and code.
  struct Debt {
    int company;
    const char* code;
    int module;
    const char* registration;
    const char* tagAfter;
  } const debts[] = {
      {1, "D1", 1, "123", "CANCELAR"},
      {1, "D2", 1, "123", "CANCELAR"},    // every debt of the registration
      {1, "D3", 2, "123", "ZQ"},          // another module
      {2, "D1", 1, "123", "ZQ"},          // another company
      {1, "D4", 1, "000123", "ZQ"},       // no zeros are added to the code
      {1, "D5", 1, "77", "CANCELAR"},     // the cell trimmed
      {1, "D6", 1, "699", "CANCELAR"},    // the last row
      {1, "D7", 1, "700", "ZQ"},          // past the last row
      {1, "D8", 1, "", "ZQ"},             // an empty cell is skipped
  };
  for (const Debt& d : debts)
    database().exec(QStringLiteral("INSERT INTO FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV, COD_CAD_DIV, "
                                   "LOGIN_ALT_DIV) VALUES (?, ?, ?, ?, 'ZQ')"),
                    {d.company, QString::fromLatin1(d.code), d.module, QString::fromLatin1(d.registration)});

  const QString workbook = database().folder() + QStringLiteral("/registrations.xls");
  // 699.0 is a numeric cell and has to match the text code 699 of D6.
  test::writeWorkbook(workbook, {{u"A2"_qs, u"123"_qs},
                                 {u"A3"_qs, u"  77 "_qs},
                                 {u"A4"_qs, u"   "_qs},
                                 {u"A5"_qs, u"999"_qs},  // matches no debt
                                 {u"A699"_qs, 699.0},
                                 {u"A700"_qs, 700.0}});
  RecordingFrontEnd ui;
  // Starts as a text no cell holds, so the empty key expected at the end proves the callback fired
  // at row 4.
  QString keyAtRow4 = u"unset"_qs;
  // Reads the recorded labels, so the front end must store a text before calling back, and the row
  // number must reach Label1 before the key reaches Label5.
  ui.onLabel = [&ui, &keyAtRow4](Label label, const QString&) {
    if (label == Label::Label5 && ui.labels[Label::Label1] == u"4") keyAtRow4 = ui.labels[Label::Label5];
  };
  db::Connection connection(database().settings());
  // The returned count stays 0 although four debts get marked.
  EXPECT_EQ(runRoutine(*findRoutine(u"RecadastramentoZimbauva"), workbook, connection, ui), 0);
  connection.detach();

  EXPECT_EQ(ui.messages, QStringList{u"Quantidade 0"_qs});
  // 699 - 2 + 1 = 698, so the blank row 4 is shown as well.
  EXPECT_EQ(ui.rowsShown.size(), 698);  // rows 2..699
  EXPECT_EQ(ui.rowsShown.back(), u"699"_qs);
  EXPECT_EQ(keyAtRow4, u""_qs);
  for (const Debt& d : debts)
    EXPECT_EQ(database().value(QStringLiteral("SELECT LOGIN_ALT_DIV FROM FI_DIVIDA WHERE COD_EMP_DIV = ? AND COD_DIV = ?"),
                               {d.company, QString::fromLatin1(d.code)}),
              QString::fromLatin1(d.tagAfter))
        << d.company << " " << d.code;
}

// The report counts exactly the debts the update marks: those of company 1
// and module 1 only, one already marked among them.
TEST_F(DebtCancellationTest, TheReportCountsTheDebtsTheUpdateMarks) {
  database().exec(u"DELETE FROM FI_DIVIDA"_qs);
  const QString debt = u"INSERT INTO FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV, COD_CAD_DIV, LOGIN_ALT_DIV) "
                       "VALUES (?, ?, ?, ?, ?)"_qs;
  database().exec(debt, {1, u"D1"_qs, 1, u"123"_qs, u"ZQ"_qs});
  database().exec(debt, {1, u"D2"_qs, 1, u"123"_qs, u"CANCELAR"_qs});
  database().exec(debt, {1, u"D3"_qs, 2, u"123"_qs, u"ZQ"_qs});  // another module
  database().exec(debt, {2, u"D1"_qs, 1, u"123"_qs, u"ZQ"_qs});  // another company
  database().exec(debt, {1, u"D4"_qs, 1, u"77"_qs, u"CANCELAR"_qs});
  // Registration 88 has one debt in another company and one in another module, so row 4 finds
  // none.
  database().exec(debt, {2, u"D5"_qs, 1, u"88"_qs, u"ZQ"_qs});
  database().exec(debt, {1, u"D6"_qs, 2, u"88"_qs, u"ZQ"_qs});
  const QString workbook = database().folder() + QStringLiteral("/registrations-report.xls");
  test::writeWorkbook(workbook, {{u"A2"_qs, u"123"_qs}, {u"A3"_qs, u"77"_qs}, {u"A4"_qs, u"88"_qs}});
  OutcomeReport report;
  RunOptions options;
  options.report = &report;
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  runRoutine(*findRoutine(u"RecadastramentoZimbauva"), workbook, connection, ui, options);
  connection.detach();
  QStringList lines;
  for (const RowOutcome& r : report.rows())
    if (r.row <= 4) lines << QStringLiteral("%1 %2: %3").arg(r.row).arg(outcomeName(r.outcome), r.detail);
  // Row 2 has D1 still to mark and D2 already marked: both are counted and the row is updated. Row
  // 3 has only D4, already marked, so it is unchanged.
  EXPECT_EQ(lines, (QStringList{u"2 updated: 2 dívida(s) marcada(s) CANCELAR"_qs,
                                u"3 unchanged: 1 dívida(s) já marcada(s) CANCELAR"_qs,
                                u"4 not found: nenhuma dívida do módulo 1"_qs}));
}

}  // namespace
