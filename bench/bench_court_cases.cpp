// The cost of a court-case run (Corvelo) against the cost of its statements.
//
//   bench_court_cases WORKBOOK WORKDIR REPEATS
//
// WORKBOOK is a court-case workbook (case A, taxpayer D, notes G and I,
// situation H, year K) on rows 2 to 3901. A seeded database is made once in
// WORKDIR: 20,000 processes, process i of year 2010 + i % 10 with case number
// CNJ-<i, 7 digits> and its own taxpayer "CONTRIBUINTE <i>"; every tenth
// process has a certificate with three executed instalments, each with two
// revenue rows, one item and two item revenues. Each pass then runs on a
// fresh copy of it, with the engine's forced writes on as a real database
// has them:
//
//   run       the routine through the run frame, workbook and all;
//   baseline  the same statements for the same rows on the same database
//             layer, committed by the same policy (every 500 rows or second),
//             without workbook, frame or per-row savepoint;
//   floor     the same as baseline, in one transaction.
//
// BENCH_FORCED_WRITES=0 in the environment turns forced writes off;
// BENCH_PASSES=run,floor (for one) runs only the passes named.
//
// Prints one line per pass kind, wall-clock seconds and then the process's
// processor seconds (user and system, every thread of the embedded engine
// included):
//   Corvelo<TAB>KIND<TAB>ROWS<TAB>BEST<TAB>MEDIAN<TAB>BEST_CPU<TAB>MEDIAN_CPU

#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Reads.h"
#include "routines/Routine.h"
#include "util/UnitFuncoes.h"
#include "workbook/Workbook.h"

using namespace conversor;

using namespace conversor::bench;

namespace {

// Every tenth process gets a certificate, so this count also fixes 2,000 certificates, 6,000
// instalments, 6,000 items, 12,000 revenue rows and 12,000 item revenues. A seeded.fdb already in
// WORKDIR keeps the count it was made with.
constexpr int kProcesses = 20000;


// The six cells the routine reads, trimmed.
struct CaseRow {
  // The order matters: main fills the struct by position, from columns A, H, D, K, G and I, and
  // since all six are strings a swapped pair would still compile.
  QString caseNumber, situation, name, year, firstNote, secondNote;
};


void seed(const QString& path) {
  // An unset variable reads as an empty value, which differs from "0", so forced writes stay on by
  // default. The variable is read only while seeding, so changing it has no effect on a seeded.fdb
  // that already exists.
  db::createCatalogueDatabase(path, QStringLiteral("ZETUSR"), qgetenv("BENCH_FORCED_WRITES") != "0");
  db::Connection db(settingsFor(path));
  db.startTransaction();
  // All processes start in situation 01, and the inner joins that read the old situation need its
  // row. Only 05 carries the action EXTINTO, the one that makes a case reopen its instalments.
  db.execute(QStringLiteral("insert into FI_DVAT_SITUACAO values (1, '01', 'EM ANDAMENTO', 'ATIVO')"));
  db.execute(QStringLiteral("insert into FI_DVAT_SITUACAO values (1, '02', 'SUSPENSO', 'SUSPENSO')"));
  db.execute(QStringLiteral("insert into FI_DVAT_SITUACAO values (1, '05', 'EXTINTO POR PAGAMENTO', 'EXTINTO')"));
  db::Statement& taxpayer = db.statement(
      QStringLiteral("insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) values (1, ?, ?)"));
  db::Statement& process = db.statement(QStringLiteral(
      "insert into FI_DVAT_PROCESSO (COD_EMP_FDT, COD_PRO_FDT, ANO_PRO_FDT, NPROCESSOCNJ_FDT, NRO_PRO_FORUM_FDT, "
      "ANO_PRO_FORUM_FDT, COD_SITU_FDT, OBS_PROC_FDT, COD_CNT_FDT) values (1, ?, ?, ?, ?, ?, '01', ?, ?)"));
  db::Statement& certificate = db.statement(QStringLiteral("insert into FI_DVAT_CERTIDAO values (1, ?, 2015, 1)"));
  db::Statement& link = db.statement(QStringLiteral(
      "insert into FI_DVAT_REL_CERT_PROC (COD_EMP_DCP, COD_CERT_DCP, ANO_CERT_DCP, SEQ_CERT_DCP, COD_PRO_DCP, "
      "ANO_PRO_DCP) values (1, ?, 2015, 1, ?, ?)"));
  db::Statement& onCertificate = db.statement(QStringLiteral(
      "insert into FI_DVAT_PARCELAS_CERT (COD_EMP_FPC, COD_CERT_FPC, ANO_CERT_FPC, SEQ_CERT_FPC, COD_DIV_FPC, "
      "PARCELA_FPC, TP_PAR_FPC) values (1, ?, 2015, 1, ?, ?, 'P')"));
  db::Statement& instalment = db.statement(QStringLiteral(
      "insert into FI_PARCELA (COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, SITUACAO_PAR, EXECUTADA_PAR) "
      "values (1, ?, ?, 'P', ?, 'S')"));
  db::Statement& revenue = db.statement(QStringLiteral(
      "insert into FI_RECEITAS (COD_EMP_FRC, COD_DIV_FRC, PARCELA_PAR_FRC, TP_PAR_FRC, COD_REC_FRC, SITUACAO_FRC) "
      "values (1, ?, ?, 'P', ?, 3)"));
  db::Statement& item = db.statement(QStringLiteral(
      "insert into FI_ITENS (COD_EMP_ITS, COD_DIV_ITS, PARCELA_ITS, TP_ITS, SITUACAO_ITS) values (1, ?, ?, 'P', 3)"));
  db::Statement& itemRevenue = db.statement(QStringLiteral(
      "insert into FI_ITENSRECEITAS (COD_EMP_IRE, COD_DIV_IRE, PARCELA_PAR_IRE, TP_PAR_IRE, SITUACAO_IRE) "
      "values (1, ?, ?, 'P', 3)"));
  for (int i = 1; i <= kProcesses; ++i) {
    const QString code = QString::number(i);
    const QString year = QString::number(2010 + i % 10);
    taxpayer.execute({u'C' + code, QStringLiteral("CONTRIBUINTE %1").arg(i)});
    // Process 20, for example, gets code "20", year "2010", case number "CNJ-0000020" and forum
    // number "F20". Even processes have a note and odd ones a null, so both arms of the iif in the
    // notes update have rows to work on.
    process.execute({code, year, QStringLiteral("CNJ-%1").arg(i, 7, 10, QLatin1Char('0')),
                     QStringLiteral("F%1").arg(i), year,
                     i % 2 == 0 ? db::Param(QStringLiteral("Inscrito em dívida ativa")) : db::Param(nullptr),
                     u'C' + code});
    // A multiple of ten has i % 10 = 0, so the processes with certificates are all of year 2010.
    if (i % 10 != 0) continue;
    certificate.execute({i});
    link.execute({i, code, year});
    const QString debt = u'D' + code;
    for (int n = 1; n <= 3; ++n) {
      const QString number = QString::number(n);
      onCertificate.execute({i, debt, number});
      // Instalments 1 and 2 are in situation 3 and the third in 5, which gives each of the two
      // FI_PARCELA updates in `reopen` something to match.
      instalment.execute({debt, number, n == 3 ? 5 : 3});
      for (int r = 1; r <= 2; ++r) {
        revenue.execute({debt, number, r});
        // Both rows carry the same key values, so one update by debt, instalment and type changes
        // the two together.
        itemRevenue.execute({debt, number});
      }
      item.execute({debt, number});
    }
  }
  db.commit();
  // A database in use has its index statistics; without them the optimizer
  // takes every index as perfectly selective.
  db.startTransaction();
  // SET STATISTICS takes an index name and no parameter, and a block cannot hold it as a plain
  // statement, so each name is joined into a text that is executed. The filter on the system flag
  // leaves the engine's own indexes out.
  db.execute(QStringLiteral(
      "execute block as declare name varchar(63); begin "
      "for select rdb$index_name from rdb$indices where rdb$system_flag = 0 into :name do "
      "execute statement 'set statistics index ' || name; end"));
  db.commit();
  db.detach();
}

// The statements of Corvelo for one row, as it sends them; returns whether
// the case was not found.
bool courtCaseStatements(db::Connection& db, const CaseRow& row) {
  // Joining text to a null gives null in SQL, hence the two arms. With g = "A" and i = "B", an old
  // note "X" becomes X, A, B parted by carriage returns, and a null one becomes A, B. Each arm has
  // its own pair of placeholders, so callers bind g, i, g, i.
  static const QString notes = QStringLiteral(
      "OBS_PROC_FDT = iif(OBS_PROC_FDT is not null, OBS_PROC_FDT || ascii_char(13) || ? || ascii_char(13) || ?, "
      "? || ascii_char(13) || ?)");
  // Takes five values in this order: process code, process year, field name, old value, new value.
  // The key comes from the generator, and the login, time and remark are fixed texts.
  static const QString history = QStringLiteral(
      "insert into FI_DVAT_PROCESSO_ALTERACOES (COD_FHA, COD_EMP_FHA, COD_PRO_FHA, ANO_PRO_FHA, CAMPO_FHA, "
      "VALOR_ANT_FHA, VALOR_AUT_FHA, LOGIN_ALT_FHA, DTA_ALT_FHA, OBS_FHA) values "
      "(GEN_ID(GEN_FI_DVAT_PROCESSO_ALTERACOES, 1), 1, ?, ?, ?, ?, ?, 'CONVERSOR', '2019-05-30 19:02:28', "
      "'INFORMACAO INCLUIDA DE ACORDO COM PLANILHA FORNECIDA PELA PREFEITURA')");
  // %1 takes the condition that picks the process, by case number or by code and year. DISTINCT
  // matters because an instalment can be reached through more than one certificate, and each must
  // be reopened once.
  static const QString instalments = QStringLiteral(
      "select distinct PC.COD_DIV_FPC as divida, PC.PARCELA_FPC as parcela, PC.TP_PAR_FPC as tipo "
      "from FI_DVAT_PARCELAS_CERT PC "
      "inner join FI_DVAT_CERTIDAO C on C.COD_EMP_FDC = PC.COD_EMP_FPC and C.COD_FDC = PC.COD_CERT_FPC and "
      "C.ANO_FDC = PC.ANO_CERT_FPC and C.SEQ_FDC = PC.SEQ_CERT_FPC "
      "inner join FI_DVAT_REL_CERT_PROC RC on RC.COD_EMP_DCP = C.COD_EMP_FDC and RC.COD_CERT_DCP = C.COD_FDC "
      "and RC.ANO_CERT_DCP = C.ANO_FDC and RC.SEQ_CERT_DCP = C.SEQ_FDC "
      "inner join FI_DVAT_PROCESSO P on P.COD_EMP_FDT = RC.COD_EMP_DCP and P.ANO_PRO_FDT = RC.ANO_PRO_DCP and "
      "P.COD_PRO_FDT = RC.COD_PRO_DCP "
      "where PC.COD_EMP_FPC = 1 and %1 "
      "order by PC.COD_DIV_FPC, PC.PARCELA_FPC, PC.TP_PAR_FPC");
  // All five take debt, instalment and type in that order, so one parameter list serves them.
  // Situation 3 goes back to 2, while an instalment in situation 5 keeps it and loses only its
  // executed mark. No instalment is changed by both of the first two, since the first leaves it in
  // 2.
  static const QString reopen[] = {
      QStringLiteral("update FI_PARCELA set SITUACAO_PAR = 2, EXECUTADA_PAR = 'N', LOGIN_ALT_PAR = 'GVOLTAEXEC' "
                     "where COD_EMP_PAR = 1 and COD_DIV_PAR = ? and PARCELA_PAR = ? and TP_PAR = ? and "
                     "SITUACAO_PAR = 3"),
      QStringLiteral("update FI_PARCELA set EXECUTADA_PAR = 'N', LOGIN_ALT_PAR = 'GVOLTAEXEC' "
                     "where COD_EMP_PAR = 1 and COD_DIV_PAR = ? and PARCELA_PAR = ? and TP_PAR = ? and "
                     "SITUACAO_PAR = 5"),
      QStringLiteral("update FI_RECEITAS set SITUACAO_FRC = 2, LOGIN_ALT_FRC = 'GVOLTAEXEC' "
                     "where COD_EMP_FRC = 1 and COD_DIV_FRC = ? and PARCELA_PAR_FRC = ? and TP_PAR_FRC = ? and "
                     "SITUACAO_FRC = 3"),
      QStringLiteral("update FI_ITENS set SITUACAO_ITS = 2, LOGIN_ALT_ITS = 'GVOLTAEXEC' "
                     "where COD_EMP_ITS = 1 and COD_DIV_ITS = ? and PARCELA_ITS = ? and TP_ITS = ? and "
                     "SITUACAO_ITS = 3"),
      QStringLiteral("update FI_ITENSRECEITAS set SITUACAO_IRE = 2, LOGIN_ALT_IRE = 'GVOLTAEXEC' "
                     "where COD_EMP_IRE = 1 and COD_DIV_IRE = ? and PARCELA_PAR_IRE = ? and TP_PAR_IRE = ? and "
                     "SITUACAO_IRE = 3"),
  };
  static const QString byCase = instalments.arg(QStringLiteral("P.NPROCESSOCNJ_FDT = ?"));
  static const QString byCode = instalments.arg(QStringLiteral("P.COD_PRO_FDT = ? and P.ANO_PRO_FDT = ?"));
  // After the four notes the order is forum year, forum number, situation, then the case number as
  // the key.
  static const QString updateByCase =
      QStringLiteral("update FI_DVAT_PROCESSO set ") + notes +
      QStringLiteral(", ANO_PRO_FORUM_FDT = ?, NRO_PRO_FORUM_FDT = ?, COD_SITU_FDT = ? where COD_EMP_FDT = 1 and "
                     "NPROCESSOCNJ_FDT = ?");
  // The order differs from the update by case: after the notes come case number, situation, forum
  // number and forum year, then code and process year as the key.
  static const QString updateByCode =
      QStringLiteral("update FI_DVAT_PROCESSO set ") + notes +
      QStringLiteral(", NPROCESSOCNJ_FDT = ?, COD_SITU_FDT = ?, NRO_PRO_FORUM_FDT = ?, ANO_PRO_FORUM_FDT = ? where "
                     "COD_EMP_FDT = 1 and COD_PRO_FDT = ? and ANO_PRO_FDT = ?");
  // Walks the instalments of a process and sends the five updates for each, so a seeded process
  // with three instalments costs 15. The updates write to none of the tables the list reads, so
  // they cannot change the list while it is open.
  const auto reopenAll = [&db](const QString& listSql, const db::Params& params) {
    db::Statement& list = db.statement(listSql);
    for (list.open(params); !list.eof(); list.next()) {
      const db::Params instalment = {list.text(u"divida"), list.text(u"parcela"), list.text(u"tipo")};
      for (const QString& update : reopen) db.execute(update, instalment);
    }
    list.close();
  };

  // The first seven characters stand for the forum number: "CNJ-0000020" gives "CNJ-000". A
  // shorter case number is taken whole.
  const QString forum = row.caseNumber.left(7);
  // Description and action come from the same row but by two statements. Merging them would make
  // these passes cheaper than the work they are measured against. An unknown situation gives null
  // texts, so nothing is reopened.
  const QString description =
      db::firstText(db, QStringLiteral("select DESCR_FDS as situacaoatual from FI_DVAT_SITUACAO where COD_EMP_FDS = 1 "
                                       "and COD_FDS = ?"),
                    {row.situation}, u"situacaoatual")
          .value_or(QString());
  const QString action =
      db::firstText(db, QStringLiteral("select ACAO_FDS as acao from FI_DVAT_SITUACAO where COD_EMP_FDS = 1 and "
                                       "COD_FDS = ?"),
                    {row.situation}, u"acao")
          .value_or(QString());
  const std::int64_t processes = db::firstInteger(
      db, QStringLiteral("select count(*) as existe from FI_DVAT_PROCESSO where COD_EMP_FDT = 1 and "
                         "NPROCESSOCNJ_FDT = ?"),
      {row.caseNumber}, u"existe");
  // Has to be read before the update below overwrites both columns, because the history rows
  // record the old values. It is sent even when the count is 0, and then yields nulls.
  const QStringList oldForum =
      db::firstTexts(db,
                     QStringLiteral("select NRO_PRO_FORUM_FDT as proforumolda, ANO_PRO_FORUM_FDT as anoforumolda from "
                                    "FI_DVAT_PROCESSO where COD_EMP_FDT = 1 and NPROCESSOCNJ_FDT = ?"),
                     {row.caseNumber}, {u"proforumolda", u"anoforumolda"})
          .value_or(QStringList{QString(), QString()});
  const QString& g = row.firstNote;
  const QString& i = row.secondNote;
  if (processes >= 1) {
    // Nothing is written for an empty case number, and returning false keeps it out of the count
    // of missing cases.
    if (row.caseNumber.isEmpty()) return false;
    // The join drops a process whose situation has no row in FI_DVAT_SITUACAO. The old values are
    // then null, but the update still goes ahead.
    const QStringList old =
        db::firstTexts(db,
                       QStringLiteral("select DESCR_FDS as situacaoantiga1, COD_PRO_FDT as codpro1, ANO_PRO_FDT as "
                                      "anoprocesso1 from FI_DVAT_PROCESSO inner join FI_DVAT_SITUACAO on COD_EMP_FDS = "
                                      "COD_EMP_FDT and COD_FDS = COD_SITU_FDT where COD_EMP_FDT = 1 and "
                                      "NPROCESSOCNJ_FDT = ?"),
                       {row.caseNumber}, {u"situacaoantiga1", u"codpro1", u"anoprocesso1"})
            .value_or(QStringList{QString(), QString(), QString()});
    db.execute(updateByCase, {g, i, g, i, row.year, forum, row.situation, row.caseNumber});
    if (action == u"EXTINTO") reopenAll(byCase, {row.caseNumber});
    // Three history rows here against four in the branch below, because the case number was the
    // key and did not change. The field names are stored as data, so their lower case here is part
    // of the statement.
    db.execute(history, {old[1], old[2], QStringLiteral("DESCR_FDS"), old[0], description});
    db.execute(history, {old[1], old[2], QStringLiteral("nro_pro_forum_fdt"), oldForum[0], forum});
    db.execute(history, {old[1], old[2], QStringLiteral("ano_pro_forum_fdt"), oldForum[1], row.year});
    return false;
  }
  // Reached when no process bears the case number: the process is sought by the taxpayer's name
  // and year instead. In the seeded data "CONTRIBUINTE 20" with 2010 leads to process 20. The
  // order of the result follows the list of names, so the code is at index 0.
  const QStringList first =
      db::firstTexts(db,
                     QStringLiteral("select count(*) as qtdeproi, COD_PRO_FDT as codpro, ANO_PRO_FDT from "
                                    "FI_DVAT_PROCESSO inner join GR_CONTRIBUINTES on COD_EMP_CNT = COD_EMP_FDT and "
                                    "COD_CNT = COD_CNT_FDT where COD_EMP_FDT = 1 and NOME_CNT = ? and ANO_PRO_FDT = ? "
                                    "group by COD_PRO_FDT, ANO_PRO_FDT"),
                     {row.name, row.year}, {u"codpro", u"qtdeproi"})
          .value_or(QStringList{QString(), QStringLiteral("0")});
  const QString& code = first[0];
  // No process by either way: the case counts as missing, and nothing has been written for the
  // row.
  if (code.isEmpty()) return true;
  // Also to be read before the update, which replaces all four values. The indexes used below
  // follow the list of names: 0 situation, 1 forum number, 2 forum year, 3 case number.
  const QStringList old =
      db::firstTexts(db,
                     QStringLiteral("select DESCR_FDS as situacaoantiga, NRO_PRO_FORUM_FDT as proforumold, "
                                    "ANO_PRO_FORUM_FDT as anoforumold, NPROCESSOCNJ_FDT as cnjold from "
                                    "FI_DVAT_PROCESSO inner join FI_DVAT_SITUACAO on COD_EMP_FDS = COD_EMP_FDT and "
                                    "COD_FDS = COD_SITU_FDT where COD_EMP_FDT = 1 and COD_PRO_FDT = ? and "
                                    "ANO_PRO_FDT = ?"),
                     {code, row.year}, {u"situacaoantiga", u"proforumold", u"anoforumold", u"cnjold"})
          .value_or(QStringList{QString(), QString(), QString(), QString()});
  // The year is bound twice, first as the new forum year and last as part of the process key.
  db.execute(updateByCode, {g, i, g, i, row.caseNumber, row.situation, forum, row.year, code, row.year});
  // The list is sought by code and year, which the update leaves alone, so it does not matter that
  // the case number has just changed.
  if (action == u"EXTINTO") reopenAll(byCode, {code, row.year});
  db.execute(history, {code, row.year, QStringLiteral("DESCR_FDS"), old[0], description});
  db.execute(history, {code, row.year, QStringLiteral("NPROCESSOCNJ_FDT"), old[3], row.caseNumber});
  db.execute(history, {code, row.year, QStringLiteral("NRO_PRO_FORUM_FDT"), old[1], forum});
  db.execute(history, {code, row.year, QStringLiteral("ANO_PRO_FORUM_FDT"), old[2], row.year});
  return false;
}



// The statements alone; `grouped` commits as the run frame does. Returns
// the timing; `missing` counts the cases not found, to check the run's.
Timing statementsPass(const QString& path, const std::vector<CaseRow>& rows, bool grouped, int& missing) {
  // The default options supply the commit limits, and the timed run is started with default
  // options too, so both follow the same limits.
  const RunOptions policy;
  db::Connection db(settingsFor(path));
  db.attach();
  // Started after attaching and read before detaching, as in runPass, so that connection costs
  // stay out of every kind's figures.
  const Stopwatch timer;
  db.startTransaction();
  QElapsedTimer sinceCommit;
  sinceCommit.start();
  int rowsSinceCommit = 0;
  missing = 0;
  for (const CaseRow& row : rows) {
    if (courtCaseStatements(db, row)) ++missing;
    // By the row limit alone, 3,900 rows at 500 a group commit after 500, 1,000 and so on to
    // 3,500, and the last 400 fall to the commit after the loop. The row counter moves only when
    // `grouped` is set.
    if (grouped && (++rowsSinceCommit >= policy.commitEveryRows || sinceCommit.elapsed() >= policy.commitEveryMs)) {
      db.commit();
      // A new transaction opens at once, even after the last row, so the commit after the loop
      // always has one to end.
      db.startTransaction();
      sinceCommit.start();
      rowsSinceCommit = 0;
    }
  }
  // For the floor this is the only commit. It lies inside the timed span, so the cost of writing
  // the work out is counted.
  db.commit();
  const Timing elapsed = timer.elapsed();
  db.detach();
  return elapsed;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_court_cases WORKBOOK WORKDIR REPEATS\n");
    return 2;
  }
  const QString workbookPath = QString::fromLocal8Bit(argv[1]);
  const QString workdir = QString::fromLocal8Bit(argv[2]);
  // Text that is no number reads as 0 and is raised to 1. At least one pass per kind is needed,
  // because the report takes the first element of each list of times.
  const int repeats = std::max(1, std::atoi(argv[3]));
  try {
    const Routine* routine = findRoutine(u"Corvelo");
    if (routine == nullptr) throw Error(QStringLiteral("no routine Corvelo"));

    // The rows the routine reads, taken from the workbook before any timing.
    std::vector<CaseRow> rows;
    {
      // The block ends the workbook's life before the first pass. The run kind opens the file
      // again from its path, inside its timed span.
      const Workbook workbook(workbookPath);
      // Turns a single column letter into an index from 0: A is 0, H is 7, K is 10.
      const auto cell = [&workbook](int r, char column) { return Trim(workbook.text(r, column - 'A')); };
      for (int r = routine->firstRow; r <= routine->lastRow; ++r) {
        CaseRow row{cell(r, 'A'), cell(r, 'H'), cell(r, 'D'), cell(r, 'K'), cell(r, 'G'), cell(r, 'I')};
        // A row is left out only when all six cells are blank. Such rows cost the statement passes
        // nothing and are not in the ROWS printed.
        if (row.caseNumber.isEmpty() && row.situation.isEmpty() && row.name.isEmpty() && row.year.isEmpty() &&
            row.firstNote.isEmpty() && row.secondNote.isEmpty())
          continue;
        rows.push_back(std::move(row));
      }
    }

    const QString seeded = QDir(workdir).filePath(QStringLiteral("seeded.fdb"));
    // The seeded file is kept between invocations and never written by a pass, so later ones start
    // from the same data without the cost of seeding.
    if (!QFile::exists(seeded)) seed(seeded);
    const QString copy = QDir(workdir).filePath(QStringLiteral("pass.fdb"));

    struct Kind {
      const char* label;
      // The second argument receives the number of cases not found, which main compares across the
      // kinds.
      std::function<Timing(const QString&, int&)> pass;
      std::vector<double> wall, cpu;
    };
    std::vector<Kind> kinds = {
        {"run", [&](const QString& p, int& missing) { return runPass(p, *routine, workbookPath, missing); }, {}, {}},
        {"baseline", [&](const QString& p, int& missing) { return statementsPass(p, rows, true, missing); }, {}, {}},
        {"floor", [&](const QString& p, int& missing) { return statementsPass(p, rows, false, missing); }, {}, {}},
    };
    // Names are compared exactly, without trimming: "run,floor" keeps two kinds, but "run, floor"
    // keeps only the first. The check on missing cases then covers just the kinds that remain.
    if (const QByteArray only = qgetenv("BENCH_PASSES"); !only.isEmpty()) {
      const QList<QByteArray> names = only.split(',');
      std::erase_if(kinds, [&](const Kind& kind) { return !names.contains(QByteArray(kind.label)); });
    }
    // Interleaved, so that a slower spell of the machine falls on every kind.
    int expectedMissing = -1;
    for (int i = 0; i < repeats; ++i) {
      for (Kind& kind : kinds) {
        // QFile::copy does not overwrite, so the last copy has to go first. A fresh one is needed
        // because a pass appends notes, reopens instalments and adds history, which would change
        // the work of the next.
        QFile::remove(copy);
        if (!QFile::copy(seeded, copy)) throw Error(QStringLiteral("cannot copy %1").arg(seeded));
        int missing = 0;
        const auto [wall, cpu] = kind.pass(copy, missing);
        // Every pass must do the same work: the same cases go missing.
        if (expectedMissing >= 0 && missing != expectedMissing)
          throw Error(QStringLiteral("the %1 pass missed %2 cases, another %3")
                          .arg(QLatin1StringView(kind.label))
                          .arg(missing)
                          .arg(expectedMissing));
        expectedMissing = missing;
        kind.wall.push_back(wall);
        kind.cpu.push_back(cpu);
      }
    }
    // An error skips this and leaves the copy behind; the next invocation removes it before its
    // first pass.
    QFile::remove(copy);
    std::fprintf(stderr, "bench_court_cases: %d of %zu cases not found\n", expectedMissing, rows.size());
    for (Kind& kind : kinds) {
      // The two lists are sorted apart, so the best wall-clock and the best processor time may
      // come from different passes. The median is the element at size / 2: the third of five, and
      // also the third of four, the upper of the middle two.
      std::sort(kind.wall.begin(), kind.wall.end());
      std::sort(kind.cpu.begin(), kind.cpu.end());
      std::printf("Corvelo\t%s\t%zu\t%.4f\t%.4f\t%.4f\t%.4f\n", kind.label, rows.size(), kind.wall.front(),
                  kind.wall[kind.wall.size() / 2], kind.cpu.front(), kind.cpu[kind.cpu.size() / 2]);
    }
  } catch (const std::exception& e) {
    return failed("bench_court_cases", e);
  }
  return 0;
}
