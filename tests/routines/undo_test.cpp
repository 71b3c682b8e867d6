// Taking a run back: every routine's run, then its undo, leaves every table
// but the run log's as it was; a record changed since is a conflict that
// changes nothing; both parts of a resumed run go back; a killed undo
// leaves the database as before it.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <map>

#include "db/Printing.h"
#include "routines/Routine.h"
#include "routines/RunLog.h"
#include "routines/Undo.h"
#include "routines/UndoJournal.h"
#include "support/RecordingFrontEnd.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using test::FixtureCell;

namespace {

// Every row of every table of ours (not the run log's), each table's rows
// sorted: a record deleted and inserted again may come back elsewhere.
using Snapshot = std::map<QString, std::vector<QStringList>>;

// One routine with the least data that makes it write. The seed statements run in the order given,
// which matters where one draws a generator value that a later one reads.
struct RoutineCase {
  const char* routine;
  QStringList seed;
  std::vector<FixtureCell> cells;  // empty: the routine reads no workbook
};

// Most tests here share one pattern: seed, take a snapshot, run the program, undo the run by its
// ID and compare snapshots. The database outlives a single test, so run log, journal and generator
// values carry over; tests clear the tables they need and ask for the run's ID instead of assuming
// it.
class UndoTest : public test::DatabaseTest {
 protected:
  // Table names come from Firebird's own catalogue, so a table added to the schema is compared
  // without a change here. Views are left out because their rows belong to other tables, and TRIM
  // removes the blanks that pad catalogue names.
  static QStringList tables() {
    QStringList names;
    for (const QStringList& row : database().rows(QStringLiteral(
             "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL "
             "AND RDB$RELATION_NAME NOT STARTING WITH 'CONVERSOR_' ORDER BY 1")))
      names << row.front();
    return names;
  }

  static Snapshot snapshot() {
    Snapshot all;
    for (const QString& table : tables()) {
      std::vector<QStringList> rows = database().rows(QStringLiteral("SELECT * FROM %1").arg(table));
      // SELECT without ORDER BY promises no order, so unsorted rows could differ between two equal
      // tables. Sorting keeps duplicates, so a lost or doubled row still shows.
      std::sort(rows.begin(), rows.end());
      all[table] = std::move(rows);
    }
    return all;
  }

  static void clearTables() {
    // Tables are emptied in name order, which works as long as no foreign key asks for another.
    // Generators and the CONVERSOR_ tables are not reset, so area codes and run IDs go on rising
    // from test to test.
    for (const QString& table : tables()) database().exec(QStringLiteral("DELETE FROM %1").arg(table));
  }

  static test::ProgramRun conversor(const QStringList& arguments) {
    // The child process opens the same database file, so this process must let go of it first. The
    // next call to database() from a test connects again.
    database().detach();
    return test::runConversor(arguments + QStringList{QStringLiteral("--database"), database().path()},
                              database().folder());
  }

  // An undo that goes through is logged as a run too, with an ID of its own. Read the ID right
  // after the run that is meant, before undoing it.
  static qint64 lastRun() { return database().value(QStringLiteral("SELECT MAX(ID) FROM CONVERSOR_EXECUCOES")).toLongLong(); }

  // Seeds the case, runs its routine and gives back the snapshot before it.
  static Snapshot runCase(const RoutineCase& c) {
    clearTables();
    for (const QString& statement : c.seed) database().exec(statement);
    QStringList arguments{QStringLiteral("run"), QString::fromLatin1(c.routine)};
    if (!c.cells.empty()) {
      const QString workbook = database().folder() + QStringLiteral("/%1.xlsx").arg(QLatin1String(c.routine));
      test::writeWorkbook(workbook, c.cells);
      arguments << workbook;
    }
    // Taken after the seed and before the program starts, so it is the state an undo has to bring
    // back.
    const Snapshot before = snapshot();
    const test::ProgramRun run = conversor(arguments);
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
    // void. A failed run is therefore reported and the caller goes on.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return before;
  }
};

// Filled by two chained calls: kDebts.arg(1).arg(123) gives debt D1 of registration 123. The login
// ZQ is a starting value that the routine's write replaces.
const QString kDebts = QStringLiteral(
    "INSERT INTO FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV, COD_CAD_DIV, LOGIN_ALT_DIV) VALUES (1, 'D%1', 1, '%2', "
    "'ZQ')");

// The total goes into the statement unquoted, so "null" becomes SQL NULL and "130" a number. The
// code is used twice, as the property's code and, after an M, as its MATRIC_IPT, by which the
// RecadastramentoLadorna workbook names it.
QString property(const QString& code, const char* total = "50", const char* more = "") {
  return QStringLiteral("INSERT INTO IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, TOTAREAS_EDIF_IPT, MATRIC_IPT, COD_LOG_IPT, "
                        "COD_BAI_IPT, QUADRA_IPT) VALUES (1, '%1', %2, 'M%1', 10, 3, '7'%3)")
      .arg(code, QLatin1String(total), QLatin1String(more));
}
// An area of the property, its code from the generator the routines draw
// theirs from.
QString area(const QString& code, const char* measure, const char* kind = "E", const char* zone = "00001") {
  // The measure fills three columns at once, unquoted. The description has an accent and two
  // trailing blanks, so an undo that trims or recodes text on the way back fails the comparison.
  return QStringLiteral("INSERT INTO IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, MEDIDA_ARE, "
                        "AUTAREAE_ARE, ARETER_ARE, DTA_CONSTRU_ARE, DESCRI_ARE) VALUES (1, GEN_ID(GEN_AREAS, 1), '%1', "
                        "'%2', '%3', %4, %4, %4, '2001-02-03', 'área  ')")
      .arg(QLatin1String(kind), code, QLatin1String(zone), QLatin1String(measure));
}
// GEN_ID with a step of 0 reads the generator without moving it, so the characteristic belongs to
// the area seeded last. It must come after its area() in the seed, with no other area between
// them.
QString characteristic(const char* crt, const char* dcr) {
  return QStringLiteral("INSERT INTO IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, COD_CRT_REL, "
                        "COD_DCR_REL, QTD_REL) VALUES (1, GEN_ID(GEN_IP_REL_AREAS, 1), GEN_ID(GEN_AREAS, 0), 'T', '%1', "
                        "'%2', 1.5)")
      .arg(QLatin1String(crt), QLatin1String(dcr));
}
// A property of one built area, and one of none: a survey row for each
// updates the first and creates the second's (where the routine creates).
QStringList twoProperties(const QString& first, const QString& second) {
  // The first property's total of 50 agrees with its one area of 50. The second has a NULL total
  // and no area, so undoing has to bring back a NULL and remove a created record, not just restore
  // a number.
  return {property(first), area(first, "50"), property(second, "null")};
}

// Zeros fill the left up to the width: padded(9, 1) is 000000001. The workbooks mostly give the
// bare number, and the width is the one the routine in question looks the property up with.
QString padded(int width, int number) { return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')); }

QStringList courtCases() {
  // The second placeholder stands outside quotes so that the note can be NULL or a quoted text.
  // Both processes, 100 and 101, carry the same court number, so one workbook row meets an empty
  // note and an existing one.
  const QString process = QStringLiteral(
      "INSERT INTO FI_DVAT_PROCESSO (COD_EMP_FDT, COD_PRO_FDT, ANO_PRO_FDT, NPROCESSOCNJ_FDT, COD_SITU_FDT, "
      "COD_CNT_FDT, OBS_PROC_FDT, NRO_PRO_FORUM_FDT, ANO_PRO_FORUM_FDT) VALUES (1, '%1', '2015', "
      "'0001234-55.2015.8.26.0100', '01', 'C1', %2, '111', '2014')");
  // These rows form a chain: process 100 is tied to certificate 1 of 2015, the certificate to
  // instalment 1 of debt D1, and the instalment to the rows added below. Process 101 has no
  // certificate. The keys must agree along the chain, or the run stops reaching the later tables
  // and the case covers less.
  QStringList seed{QStringLiteral("INSERT INTO FI_DVAT_SITUACAO VALUES (1, '01', 'EM ANDAMENTO', 'ATIVO')"),
                   QStringLiteral("INSERT INTO FI_DVAT_SITUACAO VALUES (1, '05', 'EXTINTO POR PAGAMENTO', 'EXTINTO')"),
                   process.arg(QStringLiteral("100"), QStringLiteral("NULL")),
                   process.arg(QStringLiteral("101"), QStringLiteral("'antiga'")),
                   QStringLiteral("INSERT INTO FI_DVAT_CERTIDAO VALUES (1, 1, 2015, 1)"),
                   QStringLiteral("INSERT INTO FI_DVAT_REL_CERT_PROC (COD_EMP_DCP, COD_CERT_DCP, ANO_CERT_DCP, "
                                  "SEQ_CERT_DCP, COD_PRO_DCP, ANO_PRO_DCP) VALUES (1, 1, 2015, 1, '100', '2015')"),
                   QStringLiteral("INSERT INTO FI_DVAT_PARCELAS_CERT (COD_EMP_FPC, COD_CERT_FPC, ANO_CERT_FPC, "
                                  "SEQ_CERT_FPC, COD_DIV_FPC, PARCELA_FPC, TP_PAR_FPC) VALUES (1, 1, 2015, 1, 'D1', '1', "
                                  "'P')"),
                   QStringLiteral("INSERT INTO FI_PARCELA (COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, SITUACAO_PAR, "
                                  "EXECUTADA_PAR, DATAVENCI) VALUES (1, 'D1', '1', 'P', 3, 'S', '2015-01-10')")};
  // Each insert is seeded twice, leaving pairs of records with the same values in the listed
  // columns. An undo has to bring back both of a pair, and the sorted snapshots would show one
  // missing.
  for (const char* table : {"FI_RECEITAS (COD_EMP_FRC, COD_DIV_FRC, PARCELA_PAR_FRC, TP_PAR_FRC, SITUACAO_FRC)",
                            "FI_ITENS (COD_EMP_ITS, COD_DIV_ITS, PARCELA_ITS, TP_ITS, SITUACAO_ITS)",
                            "FI_ITENSRECEITAS (COD_EMP_IRE, COD_DIV_IRE, PARCELA_PAR_IRE, TP_PAR_IRE, SITUACAO_IRE)"})
    seed << QStringLiteral("INSERT INTO %1 VALUES (1, 'D1', '1', 'P', 3)").arg(QLatin1String(table))
         << QStringLiteral("INSERT INTO %1 VALUES (1, 'D1', '1', 'P', 3)").arg(QLatin1String(table));
  return seed;
}

std::vector<FixtureCell> cells(std::initializer_list<std::pair<const char*, QString>> list) {
  std::vector<FixtureCell> all;
  // Each value becomes a text cell, even one that looks like a number, so "61" and "70,25" reach
  // the routine as strings. Qt reads the literals as UTF-8, which keeps the accent in "algodão".
  for (const auto& [address, value] : list) all.push_back({QLatin1String(address), value});
  return all;
}

// Each routine with a database and a workbook on which it writes, in every
// way it writes (updates, inserts, deletes, history rows and their notes).
const std::vector<RoutineCase>& cases() {
  // Built once, at the first call, and kept to the end of the program, so tests may hold
  // references into it. The columns differ because each routine has its own layout. In
  // RecadastramentoTabirana, for instance, A names the property and B its built area: row 2 takes
  // property 000000001 from 50 to 61, and row 3 gives 000000002, which had none, an area of its
  // own. A new routine needs an entry here, or the first test below fails.
  static const std::vector<RoutineCase> all = {
      {"IncluiCPFCNPJCorvelo",
       {QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (1, 'C1', 'FULANO')")},
       cells({{"A2", "12345678909"}, {"B2", "FULANO"}})},
      {"IncluiCPFCNPJCorvelo1",
       {QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (1, 'C1', 'FULANO')")},
       cells({{"A2", "11222333000181"}, {"C2", "FULANO"}})},
      {"VerificaContribuintes",
       {QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT, CNPJ_CNT) VALUES (1, '1', 'N', "
                       "'12345678901')"),
        QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT, CNPJ_CNT) VALUES (1, '2', 'N', "
                       "'12345678909')")},
       {}},
      {"VerificaDiferenca", {}, {}},
      {"Corvelo", courtCases(),
       cells({{"A2", "0001234-55.2015.8.26.0100"}, {"H2", "05"}, {"D2", "FULANO"}, {"K2", "2016"},
              {"G2", "Nota um"}, {"I2", "Nota dois"}})},
      {"RecadastramentoZimbauva",
       {kDebts.arg(1).arg(123), kDebts.arg(2).arg(77), kDebts.arg(3).arg(5)},
       cells({{"A2", "123"}, {"A3", "77"}})},
      {"RecadastramentoTabirana", twoProperties(padded(9, 1), padded(9, 2)),
       cells({{"A2", "1"}, {"B2", "61"}, {"A3", "2"}, {"B3", "70,25"}})},
      {"RecadastramentoMolvena", twoProperties(padded(13, 1), padded(13, 2)),
       cells({{"A2", "1"}, {"B2", "61"}, {"A3", "2"}, {"B3", "70"}})},
      {"RecadastramentoPirasco", twoProperties(padded(9, 1), padded(9, 2)) + QStringList{area(padded(9, 1), "300", "T")},
       cells({{"A2", "1"}, {"B2", "310"}, {"D2", "10"}, {"E2", "20"}, {"F2", "30"},
              {"A3", "2"}, {"B3", "100"}, {"D3", "10"}, {"E3", "0"}, {"F3", "0"}})},
      {"RecadastramentoQuentaba", twoProperties(padded(6, 1), padded(6, 2)),
       cells({{"A2", "1"}, {"D2", "61"}, {"A3", "2"}, {"D3", "70"}})},
      {"RecadastramentoVessiro", twoProperties(padded(9, 1), padded(9, 2)),
       cells({{"A2", "1"}, {"H2", "61"}, {"A3", "2"}, {"H3", "70"}})},
      {"RecadastramentoLadorna", twoProperties(padded(9, 1), padded(9, 2)),
       cells({{"A2", "M000000001"}, {"E2", "61"}, {"A3", "M000000002"}, {"E3", "70"}})},
      {"RecadastramentoFenestro", twoProperties(padded(8, 1), padded(8, 2)),
       cells({{"A2", "1"}, {"I2", "61"}, {"A3", "2"}, {"I3", "70"}})},
      {"RecadastramentoBrindaval",
       twoProperties(QStringLiteral("0000.0000.001"), QStringLiteral("0000.0000.002")) +
           QStringList{area(QStringLiteral("0000.0000.001"), "300", "T")},
       cells({{"A2", "1"}, {"J2", "50"}, {"K2", "61"}, {"A3", "2"}, {"J3", "0"}, {"K3", "70"}})},
      {"RecadastramentoOltrema", twoProperties(padded(9, 1), padded(9, 2)), cells({{"A2", "1"}, {"B2", "61"}})},
      {"RecadastramentoCespiara", twoProperties(padded(9, 1), padded(9, 2)), cells({{"A2", "1"}, {"B2", "61"}})},
      {"RecadastramentoBosquela",
       {property(padded(9, 1), "130"), area(padded(9, 1), "30"), area(padded(9, 1), "100", "E", "00002")},
       cells({{"A2", "1"}, {"B2", "105"}})},
      {"RecadastramentoNortacu",
       {property(padded(11, 1), "130"), area(padded(11, 1), "30"), area(padded(11, 1), "100", "E", "00002")},
       cells({{"A2", "1"}, {"C2", "105"}})},
      {"RecadastramentoVrendova",
       {property(padded(9, 1), "130"), area(padded(9, 1), "30"), area(padded(9, 1), "100", "E", "00002")},
       cells({{"A2", "1"}, {"J2", "105"}})},
      {"Tremossa", {property(padded(9, 1)), area(padded(9, 1), "300", "T"), area(padded(9, 1), "50")},
       cells({{"A2", "10"}, {"D2", "7"}})},
      {"RecadastramentoIpelanga",
       {property(padded(9, 1)), area(padded(9, 1), "300", "T"), characteristic("7010", "0003"),
        characteristic("7011", "0001")},
       cells({{"A2", "1"}, {"E2", "2,5"}})},
      {"basecurivaca",
       {QStringLiteral("INSERT INTO IP_CAD_AREA (COD_EMP_ARE, TP_ARE, COD_IPT_ARE, BASE) VALUES (1, 'T', '123', 'X')"),
        QStringLiteral("INSERT INTO IP_CAD_AREA (COD_EMP_ARE, TP_ARE, COD_IPT_ARE, BASE) VALUES (1, 'T', '123', 'X')")},
       cells({{"A2", "123"}, {"B2", "Bravo"}})},
      {"cnae",
       {QStringLiteral("INSERT INTO LI_CNAE (COD_EMP_CNA, COD_CNA, DESCRICAO_CNA, TITULO_CNA) VALUES (1, 'OLD', 'velha ', "
                       "'S')")},
       cells({{"F2", "0111-3/01"}, {"G2", "Cultivo de arroz"}, {"F3", "0112-1/01"}, {"G3", "Cultivo de algodão"}})},
      {"cnaexservicos",
       {QStringLiteral("INSERT INTO LI_CNAE (COD_EMP_CNA, COD_CNA, DESCRICAO_CNA) VALUES (1, '0111301', 'arroz')"),
        QStringLiteral("INSERT INTO LI_CNAE_ATIVDESDO VALUES (1, '0111301', '000009', '0000009')")},
       cells({{"A2", "0111-3/01"}, {"B2", "arroz"}, {"C2", "01.05"}, {"A3", "0112-1/01"}, {"B3", "algodão"},
              {"C3", "02.01"}})},
      {"selvana",
       {QStringLiteral("INSERT INTO LI_MOBIL (COD_EMP_MBL, COD_MBL, COD_IPT_MBL) VALUES (1, '000000001', '000000002')"),
        QStringLiteral("INSERT INTO LI_MOBIL (COD_EMP_MBL, COD_MBL) VALUES (1, '000000003')")},
       cells({{"A2", "1"}, {"E2", "5"}, {"A3", "3"}, {"E3", "6"}})},
      {"IndicedeCorrecao",
       {QStringLiteral("INSERT INTO GR_INDICEDESDO VALUES (1, 1, '2019-12-01', 1.2345)")},
       cells({{"A2", "2020"}, {"B2", "JAN"}, {"C2", "1,5"}, {"B3", "FEV"}, {"C3", "1,6"}})},
      {"Email",
       {QStringLiteral("INSERT INTO CLIENTES (CODCLI, CADASTRO) VALUES (7, '12345678909')"),
        QStringLiteral("INSERT INTO CADCONTATOS (NLANCA, CODCLI, NOME) VALUES (1, 7, 'Antigo')")},
       cells({{"B2", "123.456.789-09"}, {"C2", "Ana"}, {"D2", "d@x"}, {"F2", "f@x"}})},
      {"SecaoCurivaca",
       {QStringLiteral("INSERT INTO IP_SECAO (COD_EMP_SCO, ANO_STR_SCO, COD_LOG_SCO, SETOR_SCO, QUADRA_SCO, CODD_SCO, "
                       "TPDEFINICAO_SCO, VALOR_SCO) VALUES (1, 2016, 10, '001', '002', 'C1', 'ITBI', 100)")},
       cells({{"A2", "1"}, {"B2", "2"}, {"C2", "C1"}, {"D2", "10"}, {"E2", "150,5"}})},
      {"Secoes",
       {QStringLiteral("INSERT INTO IP_SECAO (COD_EMP_SCO, ANO_STR_SCO, COD_LOG_SCO, SETOR_SCO, QUADRA_SCO, CODD_SCO, "
                       "TPDEFINICAO_SCO, FATVALORIZACAOEDIF_SCO) VALUES (1, 2015, 10, 'S', 'Q', 'C1', 'X', 1)")},
       cells({{"A2", "S"}, {"B2", "Q"}, {"C2", "C1"}, {"D2", "10"}, {"F2", "1.5"}})},
      {"AQTEV",
       {QStringLiteral("INSERT INTO PT_CADPAT (CODIGO_PAT, EMPRESA_PAT, CHAPA_PAT, CODIGO_CPL_PAT, CODIGO_SET_PAT) VALUES "
                       "(11, '1', '000123', 'CPL1', 'SET1')")},
       cells({{"B3", "123"}, {"E3", "1500,5"}})},
  };
  return all;
}

// For every routine: a run, then its undo, leaves every table as it was.
TEST_F(UndoTest, EveryRoutineRunThenUndoneLeavesEveryTableAsBefore) {
  // Checked against the program's own list of routines, so a routine added without a case is
  // reported by name instead of passing unnoticed.
  for (const Routine& routine : allRoutines())
    EXPECT_TRUE(std::any_of(cases().begin(), cases().end(),
                            [&routine](const RoutineCase& c) { return routine.name == c.routine; }))
        << "no case for " << routine.name;
  for (const RoutineCase& c : cases()) {
    SCOPED_TRACE(c.routine);
    const Snapshot before = runCase(c);
    // The one routine that writes nothing: its undo takes back nothing.
    if (std::string_view(c.routine) != "VerificaDiferenca") {
      // Without this check a case whose workbook matched nothing would pass, since undoing nothing
      // also leaves the tables as before.
      EXPECT_NE(snapshot(), before) << "the run changed nothing: the case shows nothing";
    }
    const qint64 run = lastRun();
    const test::ProgramRun undo = conversor({QStringLiteral("undo"), QString::number(run)});
    // Conflicts are listed on the standard output and other refusals on the standard error, so a
    // failure prints both.
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString() << undo.out.toStdString();
    const Snapshot after = snapshot();
    // Comparing table by table lets a failure name the table. The at() call throws if a table seen
    // before the run is gone after it.
    for (const auto& [table, rows] : before) EXPECT_EQ(after.at(table), rows) << table.toStdString();
  }
}

}  // namespace

namespace {

// A record changed since the run is a conflict: listed, and nothing is
// changed. Once it is put back, a dry run lists what the undo would do and
// changes nothing; the undo then goes through, once.
TEST_F(UndoTest, AConflictChangesNothingAndAnUndoneRunIsNotUndoneTwice) {
  // This case suits the test because its run does both things an undo must check: it updates
  // property 000000001 and inserts records for 000000002, a history row among them.
  const RoutineCase& c = *std::find_if(cases().begin(), cases().end(), [](const RoutineCase& one) {
    return std::string_view(one.routine) == "RecadastramentoTabirana";
  });
  const Snapshot before = runCase(c);
  const qint64 run = lastRun();
  // Two kinds of conflict are set up: a value the run wrote that now reads otherwise, and a record
  // the run inserted that no longer exists.
  database().exec(QStringLiteral("UPDATE IP_CAD_IPTU SET TOTAREAS_EDIF_IPT = 99 WHERE COD_IPT = '000000001'"));
  database().exec(QStringLiteral("DELETE FROM IP_HIS_ALTERACOES WHERE COD_IPT_IHA = '000000002'"));
  const Snapshot changed = snapshot();

  const test::ProgramRun refused = conversor({QStringLiteral("undo"), QString::number(run)});
  EXPECT_EQ(refused.exitCode, 1);
  // The message gives table, key, column and both values, with the column's two decimals. The run
  // wrote 61, so 61.00 is what the undo expects to find.
  EXPECT_TRUE(refused.out.contains(u"conflict: IP_CAD_IPTU [COD_EMP_IPT=1, COD_IPT=000000001] TOTAREAS_EDIF_IPT: "
                                   u"the run left 61.00, now 99.00"_qs))
      << refused.out.toStdString();
  EXPECT_TRUE(refused.out.contains(u"conflict: IP_HIS_ALTERACOES"_qs) && refused.out.contains(u"(no record)"_qs))
      << refused.out.toStdString();
  // Compared with the state after the tampering, not with the one before the run: a refused undo
  // must not put back even the records that had no conflict.
  EXPECT_EQ(snapshot(), changed);

  // One of the two conflicts is settled here. The history row is still gone, and a single
  // remaining conflict is enough to refuse the whole undo.
  database().exec(QStringLiteral("UPDATE IP_CAD_IPTU SET TOTAREAS_EDIF_IPT = 61 WHERE COD_IPT = '000000001'"));
  // The history row put back as the run wrote it, its note included.
  const test::ProgramRun again = conversor({QStringLiteral("undo"), QString::number(run)});
  EXPECT_EQ(again.exitCode, 1) << "the deleted history row is still missing";

  database().exec(QStringLiteral("DELETE FROM IP_HIS_ALTERACOES"));
  clearTables();
  // The case is seeded and run afresh under a new ID, while the first run stays in the log for the
  // listing checked at the end. GEN_AREAS has moved on, so the seeded area has another code than
  // before, and the undo must be compared with this newer snapshot.
  const Snapshot reseeded = runCase(c);
  const qint64 second = lastRun();
  const Snapshot ran = snapshot();
  // The dry run exits with 0 and prints its plan: the total goes back from 61.00 to 50.00, and the
  // area created for the second property is deleted.
  const test::ProgramRun dry = conversor({QStringLiteral("undo"), QString::number(second), QStringLiteral("--dry-run")});
  EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
  EXPECT_TRUE(dry.out.contains(u"restore in IP_CAD_IPTU (COD_EMP_IPT=1, COD_IPT=000000001): TOTAREAS_EDIF_IPT=50.00"_qs))
      << dry.out.toStdString();
  EXPECT_TRUE(dry.out.contains(u"delete from IP_CAD_AREAS"_qs)) << dry.out.toStdString();
  // Still equal to the state the run left, so the plan was only printed.
  EXPECT_EQ(snapshot(), ran);

  const test::ProgramRun undo = conversor({QStringLiteral("undo"), QString::number(second)});
  // ASSERT here, since the ID read next belongs to the undo only if the undo went through.
  ASSERT_EQ(undo.exitCode, 0) << undo.err.toStdString();
  EXPECT_EQ(snapshot(), reseeded);
  // The undo is the newest entry in the run log now. Its ID is what the second attempt's message
  // and the listing must name.
  const qint64 undoRun = lastRun();
  EXPECT_EQ(database().value(QStringLiteral("SELECT ROTINA FROM CONVERSOR_EXECUCOES WHERE ID = ?"), {undoRun}),
            u"desfazer"_qs);

  // The tables are back in their old state, so the log entry is what stops a second undo; the
  // refusal comes as an error, not as a list of conflicts.
  const test::ProgramRun twice = conversor({QStringLiteral("undo"), QString::number(second)});
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_TRUE(twice.err.contains(u"Run %1 was undone already (by run %2)"_qs.arg(second).arg(undoRun)))
      << twice.err.toStdString();
  const test::ProgramRun runs = conversor({QStringLiteral("runs")});
  EXPECT_TRUE(runs.out.contains(u" UNDO "_qs)) << runs.out.toStdString();
  EXPECT_TRUE(runs.out.contains(u" undone: %1 "_qs.arg(undoRun))) << runs.out.toStdString();
  // The first run, whose undo was refused, and the undo itself.
  EXPECT_TRUE(runs.out.contains(QRegularExpression(u"\\s%1\\s.* yes, [1-9][0-9]* "_qs.arg(run))))
      << runs.out.toStdString();
  // A dot does not match a line break in these patterns, so ID and journal column must stand on
  // one line of the listing. The refused run still shows a journal with at least one record, while
  // the undo itself shows none.
  EXPECT_TRUE(runs.out.contains(QRegularExpression(u"\\s%1\\s+desfazer .* no "_qs.arg(undoRun))))
      << runs.out.toStdString();
}

// A run without a journal says it cannot be undone, and so do the runs
// whose journals were dropped; neither is undone.
TEST_F(UndoTest, ARunWithoutItsJournalCannotBeUndone) {
  clearTables();
  database().exec(kDebts.arg(1).arg(123));
  const QString workbook = database().folder() + QStringLiteral("/debts.xlsx");
  test::writeWorkbook(workbook, cells({{"A2", "123"}}));
  const QStringList run{QStringLiteral("run"), QStringLiteral("RecadastramentoZimbauva"), workbook};
  ASSERT_EQ(conversor(run).exitCode, 0);
  // This run keeps its journal until the end of the test, where dropping the journals takes it
  // away.
  const qint64 journaled = lastRun();

  // The option, and the setting.
  const QString settings = database().folder() + QStringLiteral("/no-journal.ini");
  QFile file(settings);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Conexao]\nJournal=0\n");
  file.close();
  // Either way of switching the journal off must give the same result: the command line option, or
  // Journal=0 in the settings file passed with --config.
  for (const QStringList& off : {QStringList{QStringLiteral("--no-journal")},
                                 QStringList{QStringLiteral("--config"), settings}}) {
    SCOPED_TRACE(off.join(u' ').toStdString());
    // The previous run left CANCELAR in this column. Putting ZQ back gives the next run the same
    // debt to change again.
    database().exec(QStringLiteral("UPDATE FI_DIVIDA SET LOGIN_ALT_DIV = 'ZQ'"));
    const test::ProgramRun unjournaled = conversor(run + off);
    ASSERT_EQ(unjournaled.exitCode, 0) << unjournaled.err.toStdString();
    const qint64 without = lastRun();
    // The warning already appears when the run is made, while the data could still be copied, and
    // not just when someone asks for the undo.
    EXPECT_TRUE(unjournaled.err.contains(u"Run %1 keeps no journal: it cannot be undone"_qs.arg(without)))
        << unjournaled.err.toStdString();
    // Counted for this run alone, because the table still holds the records of the journaled run.
    EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM CONVERSOR_DIARIO WHERE EXECUCAO = ?"), {without}),
              u"0"_qs);
    const test::ProgramRun refused = conversor({QStringLiteral("undo"), QString::number(without)});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(u"Run %1 kept no journal: it cannot be undone"_qs.arg(without)))
        << refused.err.toStdString();
  }

  // The date lies after any run made here, so every journal goes. At least one record must be
  // reported as dropped, which the journaled run guarantees.
  const test::ProgramRun forgot =
      conversor({QStringLiteral("runs"), QStringLiteral("--forget-before"), QStringLiteral("2999-01-01")});
  EXPECT_EQ(forgot.exitCode, 0) << forgot.err.toStdString();
  EXPECT_TRUE(forgot.out.contains(QRegularExpression(u"^Dropped [1-9][0-9]* journal record"_qs)))
      << forgot.out.toStdString();
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM CONVERSOR_DIARIO")), u"0"_qs);
  // Dropping a journal leaves the run's entry in the log, and the listing tells a dropped journal
  // from one never kept.
  const test::ProgramRun listed = conversor({QStringLiteral("runs")});
  EXPECT_TRUE(listed.out.contains(u" no, dropped "_qs)) << listed.out.toStdString();
  const test::ProgramRun dropped = conversor({QStringLiteral("undo"), QString::number(journaled)});
  EXPECT_EQ(dropped.exitCode, 1);
  EXPECT_TRUE(dropped.err.contains(u"was dropped"_qs)) << dropped.err.toStdString();
  // CANCELAR is the value the last run wrote: none of the refused undos touched the debt.
  EXPECT_EQ(database().value(QStringLiteral("SELECT LOGIN_ALT_DIV FROM FI_DIVIDA")), u"CANCELAR"_qs);
}

// A run that stopped at a row the database refused, then went on with
// --resume: undoing the second part takes back both.
TEST_F(UndoTest, AnUndoOfAResumedRunTakesBackBothParts) {
  clearTables();
  // Row 3 creates an area whose code the generator gives to a record there
  // already: the run stops there, with row 2 committed.
  for (const QString& statement : twoProperties(padded(9, 1), padded(9, 2))) database().exec(statement);
  // A step of 0 reads the last code given without using it up. If the seeded area drew 41, this
  // record takes 42, and the run's own draw for row 3 then gives 42 again and hits the key.
  database().exec(QStringLiteral("INSERT INTO IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE) VALUES (1, "
                                 "GEN_ID(GEN_AREAS, 0) + 1, 'E', '999999999')"));
  const QString workbook = database().folder() + QStringLiteral("/resumed.xlsx");
  test::writeWorkbook(workbook, cells({{"A2", "1"}, {"B2", "61"}, {"A3", "2"}, {"B3", "70"}}));
  // The record that blocks the run is part of the snapshot, so the undo has to leave it alone.
  const Snapshot before = snapshot();
  const test::ProgramRun first = conversor({QStringLiteral("run"), QStringLiteral("RecadastramentoTabirana"), workbook});
  // The failure is wanted here: were the first run to finish, nothing would be left to resume.
  ASSERT_EQ(first.exitCode, 1) << first.err.toStdString();
  const qint64 firstRun = lastRun();
  // The generator jumps away from the taken code, so the resumed run can create the area that
  // failed.
  database().exec(QStringLiteral("ALTER SEQUENCE GEN_AREAS RESTART WITH 1000"));
  const test::ProgramRun resumed = conversor(
      {QStringLiteral("run"), QStringLiteral("RecadastramentoTabirana"), workbook, QStringLiteral("--resume")});
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
  const qint64 secondRun = lastRun();
  // Makes sure the first part wrote journal records of its own; otherwise undoing the second alone
  // could give the expected result.
  ASSERT_GT(database().value(QStringLiteral("SELECT COUNT(*) FROM CONVERSOR_DIARIO WHERE EXECUCAO = ?"), {firstRun}).toInt(), 0);

  // Just the second ID is given. The undo has to find the first part by itself, and its message
  // names both runs.
  const test::ProgramRun undo = conversor({QStringLiteral("undo"), QString::number(secondRun)});
  ASSERT_EQ(undo.exitCode, 0) << undo.err.toStdString();
  EXPECT_TRUE(undo.err.contains(u"Run %1, %2 undone"_qs.arg(firstRun).arg(secondRun))) << undo.err.toStdString();
  EXPECT_EQ(snapshot(), before);
}

// Killed in the middle of its one transaction, an undo leaves the database
// as it was before it; the run can still be undone afterwards.
TEST_F(UndoTest, AKilledUndoLeavesTheDatabaseAsBeforeIt) {
  clearTables();
  // Twenty times the number of records between two progress reports, so plenty of work is left
  // when the first report appears. The name hides the insert template of the same name above.
  constexpr int kDebts = 20 * kUndoProgressEvery;
  // A single block lets the server insert all debts without a round trip for each. They share
  // registration 123, so the one workbook row changes them all.
  database().exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                 "INSERT INTO FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV, COD_CAD_DIV, LOGIN_ALT_DIV) "
                                 "VALUES (1, 'D' || :I, 1, '123', 'ZQ'); I = I + 1; END END")
                      .arg(kDebts));
  const QString workbook = database().folder() + QStringLiteral("/debts.xlsx");
  test::writeWorkbook(workbook, cells({{"A2", "123"}}));
  const Snapshot before = snapshot();
  ASSERT_EQ(conversor({QStringLiteral("run"), QStringLiteral("RecadastramentoZimbauva"), workbook}).exitCode, 0);
  const qint64 run = lastRun();
  const Snapshot ran = snapshot();

  database().detach();
  // Started by hand because runConversor gives back a finished run, and this one has to be caught
  // while it works. The environment is set so that the user's own language and settings cannot
  // change the result.
  QProcess undo;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), database().folder());
  environment.remove(QStringLiteral("CONVERSOR_CONFIG"));
  undo.setProcessEnvironment(environment);
  // waitForReadyRead watches the current read channel, which is the standard output unless
  // changed. The progress comes on the standard error, so without this the loop would wait for the
  // wrong stream.
  undo.setReadChannel(QProcess::StandardError);
  undo.start(QStringLiteral(CONVERSOR_BINARY),
             {QStringLiteral("undo"), QString::number(run), QStringLiteral("--database"), database().path()});
  // The text is collected across reads, since the marker may arrive in pieces. The loop also ends
  // when the process exits or stays silent for a minute, and the check after it tells these from
  // success.
  QString seen;
  while (!seen.contains(u"undoing: "_qs) && undo.waitForReadyRead(60000)) seen += QString::fromUtf8(undo.readAllStandardError());
  // Progress has been seen, so the undo is at work. SIGKILL cannot be caught: the program gets no
  // chance to roll back, and it is left to the database to discard the open transaction.
  ASSERT_TRUE(seen.contains(u"undoing: "_qs)) << seen.toStdString();
  ::kill(pid_t(undo.processId()), SIGKILL);
  // The process must be gone before the snapshot, which opens the same database file from here.
  undo.waitForFinished();
  EXPECT_EQ(snapshot(), ran) << "the killed undo left part of its work";

  // The journal must have survived the kill as well, since the second attempt works from the same
  // records.
  const test::ProgramRun again = conversor({QStringLiteral("undo"), QString::number(run)});
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  EXPECT_EQ(snapshot(), before);
}

}  // namespace

// What one statement keeps, whatever it reaches: every record it changed,
// in order, across as many journal rows as its text needs, the values
// exactly as they were (NULL, blanks, an apostrophe, a date, a scale), and
// a value too long for a string kept whole.
TEST_F(UndoTest, AStatementKeepsEveryRecordItChangedExactly) {
  // The columns cover the ways a value can lose something in the journal: CHAR pads with blanks,
  // NUMERIC has a scale, and the BLOB can outgrow a string.
  database().exec(QStringLiteral("CREATE TABLE JOURNALED (K INTEGER NOT NULL PRIMARY KEY, C VARCHAR(60), "
                                 "F CHAR(6), N NUMERIC(15,2), D DATE, B BLOB SUB_TYPE TEXT)"));
  db::Connection connection(database().settings());
  UndoJournal(connection).create();
  constexpr int kRecords = 400;
  {
    // Writes made while the session lives are journaled under run 777, a number chosen here with
    // no run behind it. The braces end the session before the records are read.
    const JournalSession session(connection, 777);
    connection.startTransaction();
    const db::Write insert = db::Write::insert(QStringLiteral("JOURNALED"),
                                               {{QStringLiteral("K"), QStringLiteral(":K")},
                                                {QStringLiteral("C"), QStringLiteral(":C")},
                                                {QStringLiteral("F"), QStringLiteral("'ab'")},
                                                {QStringLiteral("N"), QStringLiteral("1.5")},
                                                {QStringLiteral("D"), QStringLiteral("'2001-02-03'")}});
    // Each insert is a statement of its own. Record 7 gets a NULL, and the others get an accent,
    // an apostrophe and a trailing blank in C.
    for (int k = 1; k <= kRecords; ++k)
      db::write(connection, insert,
                {{QStringLiteral("K"), std::int64_t(k)},
                 {QStringLiteral("C"), k == 7 ? db::Param(nullptr) : db::Param(QStringLiteral("d'água %1 ").arg(k))}});
    // One statement that changes all 400 records, with new values worked out by the server: the
    // journal has to record the results, not the expressions.
    db::write(connection,
              db::Write::update(QStringLiteral("JOURNALED"),
                                {{QStringLiteral("C"), QStringLiteral("'x' || K")}, {QStringLiteral("N"), QStringLiteral("N * 3")}},
                                QStringLiteral("K > :FROM_")),
              {{QStringLiteral("FROM_"), std::int64_t(0)}});
    db::write(connection,
              db::Write::update(QStringLiteral("JOURNALED"), {{QStringLiteral("B"), QStringLiteral(":LONG_TEXT")}},
                                QStringLiteral("K = 1")),
              {{QStringLiteral("LONG_TEXT"), QString(10000, u'é')}});
    // Record 1 goes last, after it received the long text, so the deletion's record must hold that
    // text too.
    db::write(connection, db::Write::remove(QStringLiteral("JOURNALED"), QStringLiteral("K = 1")), {});
    connection.commit();
  }
  std::vector<db::JournalRecord> records;
  int rows = 0;
  // Ordering by ID puts the rows in the order they were written, and the positions checked below
  // depend on it.
  for (db::Cursor c(connection,
                    QStringLiteral("SELECT TEXTO AS T, REGISTROS FROM CONVERSOR_DIARIO "
                                   "WHERE EXECUCAO = 777 ORDER BY ID"));
       !c.eof(); c.next(), ++rows) {
    const std::vector<db::JournalRecord> some = db::decodeJournalRecords(c->text(u"T"));
    // The stored count must agree with what decoding finds, which shows that no record was split
    // or dropped between rows.
    EXPECT_EQ(qint64(some.size()), c->integer(u"REGISTROS"));
    records.insert(records.end(), some.begin(), some.end());
  }
  // This connection has used the table, so it is let go before the table is dropped. The drop
  // matters to the other tests, whose snapshots would otherwise include JOURNALED.
  connection.detach();
  database().exec(QStringLiteral("DROP TABLE JOURNALED"));
  database().exec(QStringLiteral("DELETE FROM CONVERSOR_DIARIO"));

  // One row per insert; the update's 400 records over several rows.
  ASSERT_EQ(records.size(), std::size_t(2 * kRecords + 2));
  EXPECT_GT(rows, kRecords + 2);
  const db::JournalRecord& seventh = records[6];
  EXPECT_EQ(seventh.operation, u'I');
  // A value is written as column, equals sign, length, colon and text. The length tells where the
  // value ends, so no separator or escaping is needed.
  EXPECT_EQ(encodeJournal(seventh.key), QStringLiteral("K=1:7"));
  // C- stands for NULL, which keeps it apart from an empty text. F comes back with the four blanks
  // that pad ab to six characters. B is absent because the insert did not name it.
  EXPECT_EQ(encodeJournal(seventh.after), QStringLiteral("C-F=6:ab    N=4:1.50D=10:2001-02-03"));
  // Positions 0 to 399 hold the inserts, so 400 is the update of K=1 and 401 that of K=2.
  const db::JournalRecord& updated = records[kRecords + 1];
  EXPECT_EQ(updated.operation, u'U');
  EXPECT_EQ(encodeJournal(updated.key), QStringLiteral("K=1:2"));
  // Lengths count characters, not bytes: d'água 2 with its trailing blank makes 9, though á takes
  // two bytes in UTF-8. F and D were not written by the update and do not appear.
  EXPECT_EQ(encodeJournal(updated.before), QStringLiteral("C=9:d'água 2 N=4:1.50"));
  // 1.50 times 3 gives 4.50, and 'x' joined with K gives x2.
  EXPECT_EQ(encodeJournal(updated.after), QStringLiteral("C=2:x2N=4:4.50"));
  // Position 799 is the update's last record, K=400.
  EXPECT_EQ(records[2 * kRecords - 1].key.front().value, QStringLiteral("%1").arg(kRecords));
  const db::JournalRecord& blob = records[2 * kRecords];
  EXPECT_EQ(blob.after.front().value, QString(10000, u'é'));
  const db::JournalRecord& deleted = records.back();
  EXPECT_EQ(deleted.operation, u'D');
  // A deletion has to be able to rebuild the whole record, so all six columns are kept, in table
  // order, with B at position 5.
  ASSERT_EQ(deleted.before.size(), std::size_t(6));
  EXPECT_EQ(deleted.before[5].value, QString(10000, u'é'));
  EXPECT_TRUE(deleted.after.empty());
}

// The routines whose rows travel in windows through a server, run here in
// windows: each window is one block, and its rows' records come back too.
TEST_F(UndoTest, RowsWrittenInWindowsAreUndoneToo) {
  int windowed = 0;
  for (const RoutineCase& c : cases()) {
    const Routine& routine = *findRoutine(QString::fromLatin1(c.routine));
    // Left out are routines without a window, those whose row writes more than one part, and cases
    // without a workbook, which have no rows to send together.
    if (routine.window.rows == 0 || !routine.rowWritesOnePart || c.cells.empty()) continue;
    SCOPED_TRACE(c.routine);
    ++windowed;
    clearTables();
    for (const QString& statement : c.seed) database().exec(statement);
    const QString workbook = database().folder() + QStringLiteral("/%1-windows.xlsx").arg(QLatin1String(c.routine));
    test::writeWorkbook(workbook, c.cells);
    const Snapshot before = snapshot();
    RunOptions options;
    // Asks for windows even on this database, where the rows could otherwise go one at a time.
    options.windows = RowWindows::Always;
    OutcomeReport report;
    options.report = &report;
    test::RecordingFrontEnd quiet;
    {
      // Run inside this process, because the row options and the report are passed as objects. The
      // connection ends with its block, before the run's ID is read through the fixture's own.
      db::Connection connection(database().settings());
      runWithLog(routine, workbook, connection, quiet, options, {}, [](const QString&) {});
      connection.detach();
    }
    // An empty text means that no window was used, and the comparison below would then say nothing
    // about windows.
    EXPECT_NE(report.summary().windowsText(QLocale::c()), QString()) << "the rows went one by one";
    const qint64 run = lastRun();
    {
      db::Connection connection(database().settings());
      const UndoReport undone = undoRun(connection, run, false);
      // Nothing was changed since the run, so a conflict here means that the records of a window
      // differ from what the block really wrote.
      EXPECT_TRUE(undone.conflicts.empty());
      connection.detach();
    }
    EXPECT_EQ(snapshot(), before);
  }
  // At least four routines must have passed the filter; a loop that skipped nearly all of them
  // would otherwise succeed without testing much.
  EXPECT_GT(windowed, 3);
}
