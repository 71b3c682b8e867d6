// The court-case status update on real workbooks and a real database: the
// process found by its case number or by its taxpayer and year, the
// instalments of an extinguished case, the list of cases not found, and a row
// that the database refuses halfway.

#include <gtest/gtest.h>

#include <map>

#include "db/Printing.h"
#include "routines/Routine.h"
#include "support/RecordingFrontEnd.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using namespace conversor::test;

namespace {

// Runs the routine Corvelo over small workbooks and compares what it leaves in the tables, the
// list, the labels and the messages with exact strings. The fixture empties and seeds the tables,
// a test adds its own processes, certificates and instalments through the shorthands below, and
// only then is the workbook written and run. RunOutcome brings back the result of a run inside the
// test process, while the last suite starts the program and reads its output and exit status. Both
// kinds check the tables through table(), which flattens a select into one string. The program run
// also needs the test's own connection released first.
const QString kNoneMissing = u" Total de processos não encontrados '0' "_qs;

// Filled by run(). The starting values mark what did not happen: count stays -1 when the run
// throws, and error stays empty when it does not.
struct RunOutcome {
  int count = -1;
  QString error;
  int errorRow = 0;
  RecordingFrontEnd ui;
  // What Label5 and Label2 showed on each row: "case|name".
  std::map<int, QString> shown;
  // Working state of the label callback: the row named last by Label1, under which the texts that
  // follow are filed.
  int row = 0;
};

// Seeding shorthands; a null is written as null.
QString quoted(const QString& text) {
  // Only the exact lower-case word null goes out bare; an empty string becomes '' and is therefore
  // not a null in the statement. Apostrophes are doubled, so D'ÁVILA is written 'D''ÁVILA'.
  return text == u"null" ? text : u'\'' + QString(text).replace(u'\'', u"''"_qs) + u'\'';
}
// The defaults give a process of company 1 and taxpayer C1 with null notes and forum fields, so a
// test names only what it is about.
QString process(const QString& code, const QString& year, const QString& caseNumber, const QString& situation,
                const QString& taxpayer = u"C1"_qs, const QString& notes = u"null"_qs,
                const QString& forum = u"null"_qs, const QString& forumYear = u"null"_qs, int company = 1) {
  // The values go in with one call of arg, which replaces the markers in a single pass; a percent
  // sign and digit inside a value is not taken for another marker.
  return u"insert into FI_DVAT_PROCESSO (COD_EMP_FDT, COD_PRO_FDT, ANO_PRO_FDT, NPROCESSOCNJ_FDT, COD_SITU_FDT, "
         "COD_CNT_FDT, OBS_PROC_FDT, NRO_PRO_FORUM_FDT, ANO_PRO_FORUM_FDT) values (%1, %2, %3, %4, %5, %6, %7, %8, %9)"_qs
      .arg(QString::number(company), quoted(code), quoted(year), quoted(caseNumber), quoted(situation),
           quoted(taxpayer), quoted(notes), quoted(forum), quoted(forumYear));
}
// A certificate of the process and its link to it.
QStringList certificate(int number, const QString& code, const QString& year) {
  // Year 2015 and sequence 1 are fixed parts of the certificate's key, and onCertificate() repeats
  // them, so the number alone ties the two together. The year passed in belongs to the process, as
  // with process 200 of 2017. The code and year are put between quotes as they are, so they must
  // hold no apostrophe.
  return {u"insert into FI_DVAT_CERTIDAO values (1, %1, 2015, 1)"_qs.arg(number),
          u"insert into FI_DVAT_REL_CERT_PROC (COD_EMP_DCP, COD_CERT_DCP, ANO_CERT_DCP, SEQ_CERT_DCP, COD_PRO_DCP, "
          "ANO_PRO_DCP) values (1, %1, 2015, 1, '%2', '%3')"_qs.arg(QString::number(number), code, year)};
}
// Puts an instalment on a certificate. Together with certificate() this makes the path from a
// process to its instalments: process, link row, certificate, instalment. Type 'P' must match the
// one that instalment() writes.
QString onCertificate(int number, const QString& debt, const QString& instalment) {
  return u"insert into FI_DVAT_PARCELAS_CERT (COD_EMP_FPC, COD_CERT_FPC, ANO_CERT_FPC, SEQ_CERT_FPC, COD_DIV_FPC, "
         "PARCELA_FPC, TP_PAR_FPC) values (1, %1, 2015, 1, '%2', '%3', 'P')"_qs
      .arg(QString::number(number), debt, instalment);
}
// An executed instalment in `situation`, with one revenue, item and item
// revenue row in `rowsSituation`.
QStringList instalment(const QString& debt, const QString& number, int situation, int rowsSituation) {
  // The child rows get a situation of their own, so a test can tell whether a change depends on
  // the row itself or on its instalment.
  const QString rows = QString::number(rowsSituation);
  // The FI_PARCELA statement must stay first: a caller uses mid(1) to add a second set of child
  // rows without inserting the same instalment twice.
  return {u"insert into FI_PARCELA (COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, SITUACAO_PAR, EXECUTADA_PAR) "
          "values (1, '%1', '%2', 'P', %3, 'S')"_qs.arg(debt, number, QString::number(situation)),
          u"insert into FI_RECEITAS (COD_EMP_FRC, COD_DIV_FRC, PARCELA_PAR_FRC, TP_PAR_FRC, SITUACAO_FRC) "
          "values (1, '%1', '%2', 'P', %3)"_qs.arg(debt, number, rows),
          u"insert into FI_ITENS (COD_EMP_ITS, COD_DIV_ITS, PARCELA_ITS, TP_ITS, SITUACAO_ITS) "
          "values (1, '%1', '%2', 'P', %3)"_qs.arg(debt, number, rows),
          u"insert into FI_ITENSRECEITAS (COD_EMP_IRE, COD_DIV_IRE, PARCELA_PAR_IRE, TP_PAR_IRE, SITUACAO_IRE) "
          "values (1, '%1', '%2', 'P', %3)"_qs.arg(debt, number, rows)};
}

// Check queries.
const QString kProcesses =
    u"select COD_PRO_FDT, NPROCESSOCNJ_FDT, NRO_PRO_FORUM_FDT, ANO_PRO_FORUM_FDT, COD_SITU_FDT, OBS_PROC_FDT "
    "from FI_DVAT_PROCESSO order by COD_EMP_FDT, COD_PRO_FDT, ANO_PRO_FDT"_qs;
// The expected strings depend on this order: within one process the situation comes first, then
// the case number where it is recorded, then the forum number and the forum year.
const QString kHistory = u"select COD_PRO_FHA, ANO_PRO_FHA, CAMPO_FHA, VALOR_ANT_FHA, VALOR_AUT_FHA "
                         "from FI_DVAT_PROCESSO_ALTERACOES order by COD_FHA"_qs;
// The login column separates instalments the run has written (GVOLTAEXEC) from untouched ones,
// where the seeded null shows as an empty last field.
const QString kInstalments = u"select COD_DIV_PAR || '/' || PARCELA_PAR, SITUACAO_PAR, EXECUTADA_PAR, LOGIN_ALT_PAR "
                             "from FI_PARCELA order by 1"_qs;
// The revenue, item and item revenue rows: "debt/instalment", situation and
// login; each table holds the same rows.
const QString kInstalmentRows[] = {
    u"select COD_DIV_FRC || '/' || PARCELA_PAR_FRC, SITUACAO_FRC, LOGIN_ALT_FRC from FI_RECEITAS order by 1, 2"_qs,
    u"select COD_DIV_ITS || '/' || PARCELA_ITS, SITUACAO_ITS, LOGIN_ALT_ITS from FI_ITENS order by 1, 2"_qs,
    u"select COD_DIV_IRE || '/' || PARCELA_PAR_IRE, SITUACAO_IRE, LOGIN_ALT_IRE from FI_ITENSRECEITAS order by 1, 2"_qs};

// Base of the suites here. Its seeding is inherited, so a derived test starts from the same
// situations and taxpayers and adds only its own processes.
class CourtCaseTest : public DatabaseTest {
 protected:
  // Clears the tables before each test, since the expected strings list whole tables and a row
  // left by an earlier test would appear in them.
  void SetUp() override {
    for (const char* table : {"FI_DVAT_PROCESSO_ALTERACOES", "FI_DVAT_PROCESSO", "FI_DVAT_SITUACAO", "GR_CONTRIBUINTES",
                              "FI_DVAT_CERTIDAO", "FI_DVAT_PARCELAS_CERT", "FI_DVAT_REL_CERT_PROC", "FI_PARCELA",
                              "FI_RECEITAS", "FI_ITENS", "FI_ITENSRECEITAS"})
      database().exec(u"delete from %1"_qs.arg(QLatin1StringView(table)));
    // The situations differ in one point each: 05 has the exact action EXTINTO, 06 has it in lower
    // case, 07 has a trailing space, and 77 belongs to company 2. Codes 88 and 99 are left out on
    // purpose of the tests that need an unknown situation. SICRANO exists in both companies, so a
    // search by name has to respect the company.
    seed({u"insert into FI_DVAT_SITUACAO values (1, '01', 'EM ANDAMENTO', 'ATIVO')"_qs,
          u"insert into FI_DVAT_SITUACAO values (1, '05', 'EXTINTO POR PAGAMENTO', 'EXTINTO')"_qs,
          u"insert into FI_DVAT_SITUACAO values (1, '06', 'EXTINTA', 'extinto')"_qs,
          u"insert into FI_DVAT_SITUACAO values (1, '07', 'ARQUIVADA', 'EXTINTO ')"_qs,
          u"insert into FI_DVAT_SITUACAO values (2, '77', 'DE OUTRA EMPRESA', 'EXTINTO')"_qs,
          u"insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) values (1, 'C1', 'FULANO DE TAL')"_qs,
          u"insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) values (1, 'C2', 'BELTRANO D''ÁVILA')"_qs,
          u"insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) values (1, 'C3', 'SICRANO')"_qs,
          u"insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) values (2, 'C9', 'SICRANO')"_qs});
  }

  static void seed(const QStringList& statements) {
    for (const QString& sql : statements) database().exec(sql);
  }

  // Runs Corvelo through the run frame on a workbook of `cells`, on a
  // connection of its own; the list may hold lines of earlier runs.
  static void run(const std::vector<FixtureCell>& cells, RunOutcome& outcome) {
    // A fixed name in the database folder, so each run replaces the workbook of the one before.
    const QString path = database().folder() + QStringLiteral("/processos.xls");
    writeWorkbook(path, cells);
    // A fatal assertion compiles only in a function that returns void, so the result goes back
    // through the reference parameter.
    const Routine* routine = findRoutine(u"Corvelo");
    ASSERT_NE(routine, nullptr);
    // Depends on the order in which labels arrive: Label1 sets the row, Label5 starts that row's
    // entry and Label2 appends to it. A row that shows neither Label5 nor Label2 gets no entry,
    // which is how the blank-row case sees that row 2 was skipped.
    outcome.ui.onLabel = [&outcome](Label label, const QString& text) {
      if (label == Label::Label1) outcome.row = text.toInt();
      if (label == Label::Label5) outcome.shown[outcome.row] = text;
      if (label == Label::Label2) outcome.shown[outcome.row] += u'|' + text;
    };
    // The checks read through database(), a different connection, so they see what the run has
    // committed and not its pending changes.
    db::Connection connection(database().settings());
    try {
      outcome.count = runRoutine(*routine, path, connection, outcome.ui);
    } catch (const RunError& e) {
      outcome.error = e.message();
      outcome.errorRow = e.row();
    }
    // Stands after the catch so that it also covers a run that ended in a RunError.
    EXPECT_FALSE(connection.inTransaction()) << "a run leaves no transaction open";
    connection.detach();
  }

  // Every row of a select: fields joined by "|", rows by "; ".
  static QString table(const QString& sql) {
    // A null and an empty field look the same in the result: process 102, with null forum fields
    // and notes, reads 102|OUTRO|||01| here. An empty select gives an empty string.
    QStringList lines;
    for (const QStringList& row : database().rows(sql)) lines << row.join(u'|');
    return lines.join(QStringLiteral("; "));
  }
};

// Two processes share one case number. Both are updated and the instalments of both are returned,
// while process 102, with a different case number, proves that the change stays within the case.
TEST_F(CourtCaseTest, CaseNumberUpdatesEveryProcessOfTheCaseAndReturnsTheInstalmentsOfAnExtinctOne) {
  seed({process(u"100"_qs, u"2015"_qs, u"0001234-55.2015.8.26.0100"_qs, u"01"_qs, u"C1"_qs, u"null"_qs, u"111"_qs,
                u"2014"_qs),
        // Its situation has no row: the joined read misses it, the update does not.
        process(u"101"_qs, u"2015"_qs, u"0001234-55.2015.8.26.0100"_qs, u"99"_qs, u"C1"_qs, u"antiga"_qs, u"222"_qs,
                u"2013"_qs),
        process(u"102"_qs, u"2015"_qs, u"OUTRO"_qs, u"01"_qs)});
  // Certificates 1 and 2 lead to the two processes of the case and certificate 3 to the other one.
  seed(certificate(1, u"100"_qs, u"2015"_qs) + certificate(2, u"101"_qs, u"2015"_qs) +
       certificate(3, u"102"_qs, u"2015"_qs));
  // D1/1 stands on certificates 1 and 2, so the case reaches it twice; it must still end in
  // situation 2, as if reached once.
  seed({onCertificate(1, u"D1"_qs, u"1"_qs), onCertificate(1, u"D1"_qs, u"2"_qs), onCertificate(1, u"D1"_qs, u"3"_qs),
        onCertificate(2, u"D2"_qs, u"1"_qs), onCertificate(2, u"D1"_qs, u"1"_qs), onCertificate(3, u"D3"_qs, u"1"_qs)});
  // D1/1 gets two sets of child rows, one in 3 and one in 4, under a single instalment. D1/2 and
  // D1/3 are in 5 and 4 with child rows in 3, so instalment and child rows have to be judged
  // separately.
  seed(instalment(u"D1"_qs, u"1"_qs, 3, 3) + instalment(u"D1"_qs, u"1"_qs, 3, 4).mid(1) +  // a second set of rows in 4
       instalment(u"D1"_qs, u"2"_qs, 5, 3) + instalment(u"D1"_qs, u"3"_qs, 4, 3) + instalment(u"D2"_qs, u"1"_qs, 3, 3) +
       instalment(u"D3"_qs, u"1"_qs, 3, 3));

  RunOutcome outcome;
  run({{u"A2"_qs, u" 0001234-55.2015.8.26.0100 "_qs}, {u"H2"_qs, u"05"_qs}, {u"D2"_qs, u"FULANO DE TAL"_qs},
       {u"K2"_qs, 2016.0}, {u"G2"_qs, u"Nota um"_qs}, {u"I2"_qs, u"Nota dois"_qs}},
      outcome);
  ASSERT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.count, 0);
  EXPECT_EQ(outcome.ui.messages, QStringList{kNoneMissing});
  EXPECT_TRUE(outcome.ui.listLines.isEmpty());
  EXPECT_EQ(outcome.shown, (std::map<int, QString>{{2, u"0001234-55.2015.8.26.0100|FULANO DE TAL"_qs}}));

  // The forum number is the first seven characters of the case number, here 0001234; a shorter one
  // such as CNJ-3 is taken whole, dash included. New notes are joined by a carriage return and put
  // after the old ones: antiga stays in front, while null notes add no leading separator.
  EXPECT_EQ(table(kProcesses), u"100|0001234-55.2015.8.26.0100|0001234|2016|05|Nota um\rNota dois; "
                               "101|0001234-55.2015.8.26.0100|0001234|2016|05|antiga\rNota um\rNota dois; "
                               "102|OUTRO|||01|"_qs);
  // The history names the first process read; the forum fields in lower case.
  EXPECT_EQ(table(kHistory), u"100|2015|DESCR_FDS|EM ANDAMENTO|EXTINTO POR PAGAMENTO; "
                             "100|2015|nro_pro_forum_fdt|111|0001234; "
                             "100|2015|ano_pro_forum_fdt|2014|2016"_qs);
  // The distinct select folds the three history rows into one line, so it also proves that
  // company, login, time and remark are equal on them.
  EXPECT_EQ(table(u"select distinct COD_EMP_FHA, LOGIN_ALT_FHA, DTA_ALT_FHA, cast(OBS_FHA as varchar(100)) "
                  "from FI_DVAT_PROCESSO_ALTERACOES"_qs),
            u"1|CONVERSOR|30.05.2019 19:02:28|INFORMACAO INCLUIDA DE ACORDO COM PLANILHA FORNECIDA PELA PREFEITURA"_qs);
  // Situation 3 opens, 5 stays 5 and loses its mark, 4 is left alone, and so
  // is the instalment of another case.
  EXPECT_EQ(table(kInstalments), u"D1/1|2|N|GVOLTAEXEC; D1/2|5|N|GVOLTAEXEC; D1/3|4|S|; D2/1|2|N|GVOLTAEXEC; "
                                 "D3/1|3|S|"_qs);
  // Their revenue, item and item revenue rows open from 3 alone, whatever
  // the instalment's own situation.
  for (const QString& sql : kInstalmentRows)
    EXPECT_EQ(table(sql), u"D1/1|2|GVOLTAEXEC; D1/1|4|; D1/2|2|GVOLTAEXEC; D1/3|2|GVOLTAEXEC; D2/1|2|GVOLTAEXEC; "
                          "D3/1|3|"_qs)
        << sql.toStdString();
}

// One workbook over seeded processes: what the list, the messages, the
// labels and the tables hold afterwards.
struct Check {
  // Run through table(), so the expected text uses "|" between fields and "; " between rows, and
  // the select needs an order when it returns several rows.
  QString sql;
  QString expected;
};
// One run and its expected traces. An expected run has no error and exactly one message, the
// closing text.
struct Case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  QStringList seed;
  std::vector<FixtureCell> cells;
  QStringList earlierLines;  // in the list before the run, as a window keeps them
  QStringList listLines;     // after the run, earlier ones included
  QString closing;
  std::map<int, QString> shown;
  std::vector<Check> checks;
};

// Lets a failure print the label instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.label; }

class CourtCaseRowsTest : public CourtCaseTest, public ::testing::WithParamInterface<Case> {};

// The case's rows are added on top of those from SetUp, and the earlier lines are placed in the
// list before the run begins, as the run itself does not clear it.
TEST_P(CourtCaseRowsTest, Behaviour) {
  const Case& c = GetParam();
  seed(c.seed);
  RunOutcome outcome;
  outcome.ui.listLines = c.earlierLines;
  run(c.cells, outcome);
  ASSERT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.ui.listLines, c.listLines);
  EXPECT_EQ(outcome.ui.messages, QStringList{c.closing});
  EXPECT_EQ(outcome.shown, c.shown);
  // Rows 2 to 3901 are walked whatever they hold: 3901 - 2 + 1 = 3900 rows shown, blank ones
  // included. Label4 ends on that count, not on the last row number.
  EXPECT_EQ(outcome.ui.rowsShown.size(), 3900);
  EXPECT_EQ(outcome.ui.rowsShown.last(), u"3901"_qs);
  EXPECT_EQ(outcome.ui.labels[Label::Label4], u"3900"_qs);
  for (const Check& check : c.checks) EXPECT_EQ(table(check.sql), check.expected) << check.sql.toStdString();
}

// The cases cover both ways to a process. Found by case number, it gets three history rows, for
// the situation and the two forum fields. Found by taxpayer and year, it gets a fourth for the
// replaced case number, and the forum fields are named in upper case.
std::vector<Case> rowCases() {
  // Reads a single process; the code is filled in by the case that uses it.
  const QString cnt = u"select COD_PRO_FDT, NPROCESSOCNJ_FDT, NRO_PRO_FORUM_FDT, ANO_PRO_FORUM_FDT, COD_SITU_FDT, "
                      "OBS_PROC_FDT from FI_DVAT_PROCESSO where COD_PRO_FDT = '%1'"_qs;
  // The closing count is the length of the whole list once a row of this run is missing, and 0
  // otherwise. With one earlier line and two missing rows it says 3; with one earlier line and
  // none missing it says 0. A list line is name, case number and situation description with
  // nothing between them, as in SICRANOCNJ-2EM ANDAMENTO.
  return {
      {"NameAndYear_fourHistoryRows_quotesKept_extinctByCodeAndYear",
       QStringList{process(u"200"_qs, u"2017"_qs, u"VELHO"_qs, u"01"_qs, u"C2"_qs, u"x"_qs, u"F-OLD"_qs, u"2010"_qs),
                   process(u"201"_qs, u"2018"_qs, u"null"_qs, u"01"_qs, u"C2"_qs),
                   onCertificate(4, u"D4"_qs, u"1"_qs), onCertificate(5, u"D5"_qs, u"1"_qs)} +
           certificate(4, u"200"_qs, u"2017"_qs) + certificate(5, u"201"_qs, u"2018"_qs) +
           instalment(u"D4"_qs, u"1"_qs, 3, 3) + instalment(u"D5"_qs, u"1"_qs, 3, 3),
       {{u"A2"_qs, u"0009999'8.2017"_qs}, {u"D2"_qs, u"BELTRANO D'ÁVILA"_qs}, {u"K2"_qs, u"2017"_qs},
        {u"H2"_qs, u"05"_qs}, {u"G2"_qs, u"Nota 'simples'"_qs}, {u"I2"_qs, u"Nota \"dupla\""_qs}},
       {u"linha de antes"_qs},
       {u"linha de antes"_qs},
       kNoneMissing,  // none of this run is missing: the earlier line does not count
       {{2, u"0009999'8.2017|BELTRANO D'ÁVILA"_qs}},
       {{kProcesses, u"200|0009999'8.2017|0009999|2017|05|x\rNota 'simples'\rNota \"dupla\"; 201||||01|"_qs},
        {kHistory, u"200|2017|DESCR_FDS|EM ANDAMENTO|EXTINTO POR PAGAMENTO; "
                   "200|2017|NPROCESSOCNJ_FDT|VELHO|0009999'8.2017; "
                   "200|2017|NRO_PRO_FORUM_FDT|F-OLD|0009999; "
                   "200|2017|ANO_PRO_FORUM_FDT|2010|2017"_qs},
        {kInstalments, u"D4/1|2|N|GVOLTAEXEC; D5/1|3|S|"_qs}}},

      {"NotFound_listsNameCaseDescription_countsTheWholeList",
       {process(u"300"_qs, u"2016"_qs, u"X"_qs, u"01"_qs, u"C3"_qs),
        process(u"300"_qs, u"2015"_qs, u"Y"_qs, u"01"_qs, u"C9"_qs, u"null"_qs, u"null"_qs, u"null"_qs, 2)},
       {{u"A2"_qs, u"CNJ-NAO-EXISTE"_qs}, {u"D2"_qs, u"NINGUEM"_qs}, {u"K2"_qs, u"2016"_qs}, {u"H2"_qs, u"05"_qs},
        // Another company's process is not found.
        {u"A3"_qs, u"CNJ-2"_qs}, {u"D3"_qs, u"SICRANO"_qs}, {u"K3"_qs, u"2015"_qs}, {u"H3"_qs, u"01"_qs},
        {u"A4"_qs, u"CNJ-3"_qs}, {u"D4"_qs, u"SICRANO"_qs}, {u"K4"_qs, u"2016"_qs}, {u"H4"_qs, u"01"_qs}},
       {u"linha de antes"_qs},
       {u"linha de antes"_qs, u"NINGUEMCNJ-NAO-EXISTEEXTINTO POR PAGAMENTO"_qs, u"SICRANOCNJ-2EM ANDAMENTO"_qs},
       u" Total de processos não encontrados '3' "_qs,
       {{2, u"CNJ-NAO-EXISTE|NINGUEM"_qs}, {3, u"CNJ-2|SICRANO"_qs}, {4, u"CNJ-3|SICRANO"_qs}},
       {{kProcesses, u"300|CNJ-3|CNJ-3|2016|01|\r; 300|Y|||01|"_qs},
        {kHistory, u"300|2016|DESCR_FDS|EM ANDAMENTO|EM ANDAMENTO; 300|2016|NPROCESSOCNJ_FDT|X|CNJ-3; "
                   "300|2016|NRO_PRO_FORUM_FDT||CNJ-3; 300|2016|ANO_PRO_FORUM_FDT||2016"_qs}}},

      {"UnknownSituation_andActionsNotExactlyExtinct_returnNothing",
       QStringList{process(u"400"_qs, u"2015"_qs, u"C-400"_qs, u"01"_qs),
                   process(u"401"_qs, u"2015"_qs, u"C-401"_qs, u"01"_qs),
                   process(u"402"_qs, u"2015"_qs, u"C-402"_qs, u"01"_qs),
                   process(u"403"_qs, u"2015"_qs, u"C-403"_qs, u"01"_qs), onCertificate(6, u"D6"_qs, u"1"_qs),
                   onCertificate(7, u"D7"_qs, u"1"_qs), onCertificate(8, u"D8"_qs, u"1"_qs),
                   onCertificate(9, u"D9"_qs, u"1"_qs)} +
           certificate(6, u"400"_qs, u"2015"_qs) + certificate(7, u"401"_qs, u"2015"_qs) +
           certificate(8, u"402"_qs, u"2015"_qs) + certificate(9, u"403"_qs, u"2015"_qs) +
           instalment(u"D6"_qs, u"1"_qs, 3, 3) + instalment(u"D7"_qs, u"1"_qs, 3, 3) +
           instalment(u"D8"_qs, u"1"_qs, 3, 3) + instalment(u"D9"_qs, u"1"_qs, 3, 3),
       {{u"A2"_qs, u"C-400"_qs}, {u"H2"_qs, u"88"_qs},  // no such situation
        {u"A3"_qs, u"C-401"_qs}, {u"H3"_qs, u"06"_qs},  // action "extinto"
        {u"A4"_qs, u"C-402"_qs}, {u"H4"_qs, u"07"_qs},  // action "EXTINTO "
        {u"A5"_qs, u"C-403"_qs}, {u"H5"_qs, u"77"_qs}},  // "EXTINTO" of another company
       {},
       {},
       kNoneMissing,
       {{2, u"C-400|"_qs}, {3, u"C-401|"_qs}, {4, u"C-402|"_qs}, {5, u"C-403|"_qs}},
       {{u"select COD_PRO_FDT, COD_SITU_FDT from FI_DVAT_PROCESSO order by 1"_qs, u"400|88; 401|06; 402|07; 403|77"_qs},
        {u"select COD_PRO_FHA, VALOR_ANT_FHA, VALOR_AUT_FHA from FI_DVAT_PROCESSO_ALTERACOES "
         "where CAMPO_FHA = 'DESCR_FDS' order by COD_FHA"_qs,
         u"400|EM ANDAMENTO|; 401|EM ANDAMENTO|EXTINTA; 402|EM ANDAMENTO|ARQUIVADA; 403|EM ANDAMENTO|"_qs},
        {kInstalments, u"D6/1|3|S|; D7/1|3|S|; D8/1|3|S|; D9/1|3|S|"_qs}}},

      {"BlankRowsSkipped_aRowWithAnyCellFollows_row3902NeverRead",
       {process(u"700"_qs, u"2015"_qs, u"C-3901"_qs, u"01"_qs), process(u"701"_qs, u"2015"_qs, u"C-3902"_qs, u"01"_qs)},
       {{u"A2"_qs, u"   "_qs}, {u"D2"_qs, u" "_qs}, {u"B2"_qs, u"não lida"_qs}, {u"G3"_qs, u"só nota"_qs},
        {u"A3901"_qs, u"C-3901"_qs}, {u"H3901"_qs, u"05"_qs},
        {u"A3902"_qs, u"C-3902"_qs}, {u"H3902"_qs, u"05"_qs}},
       {},
       {QString()},  // row 3: nothing found for an empty name and case
       u" Total de processos não encontrados '1' "_qs,
       {{3, u"|"_qs}, {3901, u"C-3901|"_qs}},
       {{u"select COD_PRO_FDT, COD_SITU_FDT from FI_DVAT_PROCESSO order by 1"_qs, u"700|05; 701|01"_qs},
        {u"select count(*) from FI_DVAT_PROCESSO_ALTERACOES"_qs, u"3"_qs}}},

      {"EmptyCaseNumber_aProcessWithAnEmptyCase_skippedAtTheReRead",
       {process(u"500"_qs, u"2015"_qs, QString(), u"01"_qs, u"C1"_qs)},
       {{u"D2"_qs, u"FULANO DE TAL"_qs}, {u"K2"_qs, u"2015"_qs}, {u"H2"_qs, u"05"_qs}, {u"G2"_qs, u"g"_qs}},
       {},
       {},
       kNoneMissing,
       {{2, u"|FULANO DE TAL"_qs}},
       {{cnt.arg(u"500"_qs), u"500||||01|"_qs}, {kHistory, QString()}}},

      {"EmptyCaseNumber_foundByNameAndYear_writesEmptyCaseAndForum",
       {process(u"600"_qs, u"2015"_qs, u"ANTIGO"_qs, u"01"_qs, u"C1"_qs, u"null"_qs, u"F600"_qs, u"2001"_qs)},
       {{u"D2"_qs, u"FULANO DE TAL"_qs}, {u"K2"_qs, u"2015"_qs}, {u"H2"_qs, u"01"_qs}, {u"G2"_qs, u"g"_qs},
        {u"I2"_qs, u"i"_qs}},
       {},
       {},
       kNoneMissing,
       {{2, u"|FULANO DE TAL"_qs}},
       {{cnt.arg(u"600"_qs), u"600|||2015|01|g\ri"_qs},
        {kHistory, u"600|2015|DESCR_FDS|EM ANDAMENTO|EM ANDAMENTO; 600|2015|NPROCESSOCNJ_FDT|ANTIGO|; "
                   "600|2015|NRO_PRO_FORUM_FDT|F600|; 600|2015|ANO_PRO_FORUM_FDT|2001|2015"_qs}}},
  };
}

// The cases are built when the tests are registered, before any SetUp, so rowCases() must not
// touch the database.
INSTANTIATE_TEST_SUITE_P(Corvelo, CourtCaseRowsTest, ::testing::ValuesIn(rowCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// The grouped search counts the rows of one process code and year. Where
// taxpayer codes repeat (this suite drops their key), one process meets its
// taxpayer twice; a process with an empty code is then not found, and the
// user is told that the name has more than one process in the year.
class CourtCaseRepeatedTaxpayerTest : public CourtCaseTest {};

// One process joined to two equal taxpayer rows counts as two. The case numbers in the workbook
// differ from Z, so the search by name and year decides.
TEST_F(CourtCaseRepeatedTaxpayerTest, SeveralProcessesInTheYearShowTheModalAfterTheListLine) {
  // Must come before the two C7 rows, which the primary key would refuse. SetUp deletes rows only
  // and does not put the key back.
  database().exec(u"alter table GR_CONTRIBUINTES drop constraint PK_GR_CONTRIBUINTES"_qs);
  seed({u"insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) values (1, 'C7', 'DUPLO')"_qs,
        u"insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) values (1, 'C7', 'DUPLO')"_qs,
        process(QString(), u"2015"_qs, u"Z"_qs, u"01"_qs, u"C7"_qs)});
  RunOutcome outcome;
  // Records how long the list was when each message appeared, which the final list and messages
  // cannot tell. run() sets only onLabel, so this callback stays in place.
  QList<qsizetype> linesAtMessage;
  outcome.ui.onMessage = [&](const QString&) { linesAtMessage << outcome.ui.listLines.size(); };
  // Row 3 asks for 2016, where DUPLO has no process, so it is listed without the message about
  // several processes.
  run({{u"A2"_qs, u"CNJ-D"_qs}, {u"D2"_qs, u"DUPLO"_qs}, {u"K2"_qs, u"2015"_qs}, {u"H2"_qs, u"05"_qs},
       {u"A3"_qs, u"CNJ-E"_qs}, {u"D3"_qs, u"DUPLO"_qs}, {u"K3"_qs, u"2016"_qs}},
      outcome);
  ASSERT_EQ(outcome.error, QString());
  // The second line ends after the case number because H3 is empty and there is no situation to
  // describe.
  EXPECT_EQ(outcome.ui.listLines, (QStringList{u"DUPLOCNJ-DEXTINTO POR PAGAMENTO"_qs, u"DUPLOCNJ-E"_qs}));
  EXPECT_EQ(outcome.ui.messages, (QStringList{u"existe mais de um processo para o  DUPLO no ano consultado"_qs,
                                              u" Total de processos não encontrados '2' "_qs}));
  // One line at the first message shows that the row was listed before the user was told; the
  // closing text comes after both lines.
  EXPECT_EQ(linesAtMessage, (QList<qsizetype>{1, 2}));
  EXPECT_EQ(table(kProcesses), u"|Z|||01|"_qs);
  EXPECT_EQ(table(kHistory), QString());
}

// Through the command line as a user runs it: list lines and the closing
// text on stdout; a row that the database refuses halfway leaves nothing of
// itself, the rows before keep theirs, and the run ends with status 1.
class CourtCaseProgramTest : public CourtCaseTest {
 protected:
  // Writes the workbook and runs the program on it as a separate process. The checks that follow
  // attach to the database again through database(), so each further start of the program needs
  // another detach.
  ProgramRun runProgram(const std::vector<FixtureCell>& cells) {
    const QString workbook = database().folder() + QStringLiteral("/processos.xls");
    writeWorkbook(workbook, cells);
    database().detach();  // one process at a time opens the file
    return runConversor({u"run"_qs, u"Corvelo"_qs, workbook, u"--database"_qs, database().path()},
                        database().folder());
  }
};

// Three runs over the same workbook: one stopped by the trigger, one simulated, and one after the
// trigger is gone. Each later expectation builds on what the earlier runs kept.
TEST_F(CourtCaseProgramTest, RefusedThirdHistoryRowUndoesItsWholeRow) {
  // The exception has to exist before the trigger that names it.
  database().exec(u"create exception E_REFUSED 'history refused'"_qs);
  // Refuses only the forum year row of process 801, its third history row, so that earlier writes
  // of the same workbook row are there to be undone. The field name must be in lower case, as the
  // path by case number writes it, or the trigger would not fire.
  database().exec(u"create trigger T_REFUSE for FI_DVAT_PROCESSO_ALTERACOES before insert as begin "
                  "if (new.COD_PRO_FHA = '801' and new.CAMPO_FHA = 'ano_pro_forum_fdt') then exception E_REFUSED; "
                  "end"_qs);
  seed({process(u"800"_qs, u"2015"_qs, u"C-800"_qs, u"01"_qs, u"C1"_qs, u"null"_qs, u"F8"_qs, u"2008"_qs),
        process(u"801"_qs, u"2015"_qs, u"C-801"_qs, u"01"_qs, u"C1"_qs, u"antes"_qs, u"F9"_qs, u"2009"_qs),
        process(u"802"_qs, u"2015"_qs, u"C-802"_qs, u"01"_qs), onCertificate(10, u"D10"_qs, u"1"_qs)});
  seed(certificate(10, u"801"_qs, u"2015"_qs) + instalment(u"D10"_qs, u"1"_qs, 3, 3));
  // Row 2 succeeds, row 3 is not found, row 4 is the refused one and row 5 would succeed, so both
  // sides of the failure can be checked.
  const std::vector<FixtureCell> cells = {
      {u"A2"_qs, u"C-800"_qs}, {u"H2"_qs, u"01"_qs}, {u"K2"_qs, u"2020"_qs}, {u"G2"_qs, u"a"_qs}, {u"I2"_qs, u"b"_qs},
      {u"A3"_qs, u"NAO"_qs}, {u"D3"_qs, u"NINGUÉM"_qs}, {u"H3"_qs, u"01"_qs},
      {u"A4"_qs, u"C-801"_qs}, {u"H4"_qs, u"05"_qs}, {u"K4"_qs, u"2020"_qs}, {u"G4"_qs, u"c"_qs}, {u"I4"_qs, u"d"_qs},
      {u"A5"_qs, u"C-802"_qs}, {u"H5"_qs, u"05"_qs}};

  const ProgramRun failed = runProgram(cells);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(failed.err.contains(u"history refused"_qs)) << failed.err.toStdString();
  EXPECT_TRUE(failed.err.contains(u"row 4"_qs)) << failed.err.toStdString();
  // The line of row 3 was printed before the failure and stays; the closing text is missing
  // because the run stopped at row 4.
  EXPECT_EQ(failed.out, u"NINGUÉMNAOEM ANDAMENTO\n"_qs);
  // 801 keeps its old forum fields, situation and notes, and 802 is unchanged because row 5 was
  // not reached.
  EXPECT_EQ(table(kProcesses), u"800|C-800|C-800|2020|01|a\rb; 801|C-801|F9|2009|01|antes; 802|C-802|||01|"_qs);
  // Only the rows of 800 remain; the two that went in for 801 before the refusal are gone with it.
  EXPECT_EQ(table(kHistory), u"800|2015|DESCR_FDS|EM ANDAMENTO|EM ANDAMENTO; 800|2015|nro_pro_forum_fdt|F8|C-800; "
                             "800|2015|ano_pro_forum_fdt|2008|2020"_qs);
  EXPECT_EQ(table(kInstalments), u"D10/1|3|S|"_qs);
  for (const QString& sql : kInstalmentRows) EXPECT_EQ(table(sql), u"D10/1|3|"_qs) << sql.toStdString();

  // A simulation goes on past the refused row, listing it; its closing
  // count is what a real run's rows would count: the one case not found,
  // not the failed row's line.
  const QString workbook = database().folder() + QStringLiteral("/processos.xls");
  // The checks above attached to the file again, so it must be released once more. The workbook is
  // still the one written for the failed run.
  database().detach();
  const ProgramRun simulated = runConversor(
      {u"run"_qs, u"Corvelo"_qs, workbook, u"--database"_qs, database().path(), u"--dry-run"_qs}, database().folder());
  // A refused row still gives status 1, although the simulation goes on to the end. Its text is
  // looked for on stdout here, while the real run is checked on stderr.
  EXPECT_EQ(simulated.exitCode, 1) << simulated.err.toStdString();
  EXPECT_TRUE(simulated.out.contains(u"history refused"_qs)) << simulated.out.toStdString();
  EXPECT_TRUE(simulated.out.endsWith(u" Total de processos não encontrados '1' \n"_qs)) << simulated.out.toStdString();

  database().exec(u"drop trigger T_REFUSE"_qs);
  const ProgramRun done = runProgram(cells);
  EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  EXPECT_EQ(done.out, u"NINGUÉMNAOEM ANDAMENTO\n Total de processos não encontrados '1' \n"_qs);
  // The notes of 800 hold the pair a, b twice, from the first and the last run; a third pair would
  // mean that the simulation had written something. 802 has no notes in the workbook and ends with
  // the separator alone.
  EXPECT_EQ(table(kProcesses), u"800|C-800|C-800|2020|01|a\rb\ra\rb; 801|C-801|C-801|2020|05|antes\rc\rd; "
                               "802|C-802|C-802||05|\r"_qs);
  EXPECT_EQ(table(kInstalments), u"D10/1|2|N|GVOLTAEXEC"_qs);
  for (const QString& sql : kInstalmentRows) EXPECT_EQ(table(sql), u"D10/1|2|GVOLTAEXEC"_qs) << sql.toStdString();
  // Three rows for 800 from the first run, then three each for 800, 801 and 802 from the last: 3 +
  // 9 = 12. The refused row and the simulation add none.
  EXPECT_EQ(database().value(u"select count(*) from FI_DVAT_PROCESSO_ALTERACOES"_qs), u"12"_qs);
}

}  // namespace
