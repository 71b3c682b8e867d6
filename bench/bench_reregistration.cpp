// The cost of a re-registration run against the cost of its statements.
//
//   bench_reregistration ROUTINE WORKBOOK WORKDIR REPEATS
//
// WORKBOOK is a survey with a property code in A (1, 2, 3, ...) and a
// measured area in B on every row the routine reads. A seeded database is
// made once in WORKDIR: property i (registration number i) has one built
// area when i % 3 == 0, none when i % 3 == 1 and three when i % 3 == 2.
// Each pass then runs on a fresh
// copy of it, with the engine's forced writes on as a real database has them:
//
//   run       the routine through the run frame, workbook and all;
//   baseline  the same statements for the same rows on the same database
//             layer, committed by the same policy (every 5,000 rows or second),
//             without workbook, frame or per-row savepoint;
//   floor     the same as baseline, in one transaction;
//   units     baseline with a savepoint around each row, as the frame sets
//             it: shows what row atomicity costs.
//
// BENCH_FORCED_WRITES=0 in the environment turns forced writes off;
// BENCH_PASSES=run,floor (for one) runs only the passes named.
//
// Prints one line per pass kind, wall-clock seconds and then the process's
// processor seconds (user and system, every thread of the embedded engine
// included), which a busy machine disturbs less:
//   ROUTINE<TAB>KIND<TAB>ROWS<TAB>BEST<TAB>MEDIAN<TAB>BEST_CPU<TAB>MEDIAN_CPU

#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "BenchSupport.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "history/ChangeHistory.h"
#include "routines/Routine.h"
#include "util/UnitFuncoes.h"
#include "workbook/Workbook.h"

using namespace conversor;

using namespace conversor::bench;

namespace {


struct SurveyRow {
  QString code;
  QString measured;  // the cell's text, trimmed
};


void seed(const QString& path, int properties) {
  db::createCatalogueDatabase(path, QStringLiteral("ZETUSR"), qgetenv("BENCH_FORCED_WRITES") != "0");
  db::Connection db(settingsFor(path));
  db.startTransaction();
  db::Statement& property = db.statement(QStringLiteral(
      "insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, TOTAREAS_EDIF_IPT, MATRIC_IPT) values (1, ?, ?, ?)"));
  db::Statement& area = db.statement(QStringLiteral(
      "insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, MEDIDA_ARE, AUTAREAE_ARE) "
      "values (1, GEN_ID(GEN_AREAS,1), 'E', ?, ?, ?, ?)"));
  for (int i = 1; i <= properties; ++i) {
    const QString code = ZerosAEsquerda(9, QString::number(i));
    const int areas = i % 3 == 0 ? 1 : i % 3 == 1 ? 0 : 3;
    const Currency each = Currency::fromInteger(40 + i % 60);
    property.execute({code, Currency::fromTicks(each.ticks() * areas), QString::number(i)});
    for (int a = 0; a < areas; ++a) area.execute({code, QStringLiteral("0000%1").arg(a + 1), each, each});
  }
  db.commit();
  db.detach();
}

// The statements of RecadastramentoTabirana for one row, as it sends them.
void tabiranaStatements(db::Connection& db, const SurveyRow& row) {
  const QString& code = row.code;
  // The count, the largest area and the total in one single-row select.
  db::Statement& facts = db.statement(QStringLiteral(
      "select (select COUNT(*) from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ?) as QTD, "
      "(select MAX(MEDIDA_ARE) from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ?) as "
      "Medida_are, (select MAX(TOTAREAS_EDIF_IPT) from IP_CAD_IPTU where COD_EMP_IPT = 1 and COD_IPT = ?) as "
      "TOTAREAS_EDIF_IPT from RDB$DATABASE"));
  facts.openSingleRow({code, code, code});
  const std::int64_t areas = facts.integer(u"qtd");
  if (areas >= 2) return;
  const Currency measured = Currency::parse(PontoParaVirgula(row.measured));
  const QString written = VirgulaParaPonto(row.measured);
  if (areas == 1) {
    const Currency old = facts.currency(u"Medida_are");
    Currency total = facts.currency(u"TOTAREAS_EDIF_IPT");
    if (total == Currency()) total = old;
    total += measured - old;
    db.execute(QStringLiteral("update IP_CAD_AREAS set MEDIDA_ARE = ?, AUTAREAE_ARE = ?, LOGIN_ALT_ARE = 'RECADASTRA' "
                              "where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ?"),
               {written, written, code});
    Grava_IPHisAlteracao(db, QStringLiteral("1"), QStringLiteral("RECADASTRA"), code, dataHoraAtual(),
                         QStringLiteral("ÁREA AUTORIZADA"), measured, old);
    db.execute(QStringLiteral("update IP_CAD_IPTU set TOTAREAS_EDIF_IPT = ?, LOGIN_ALT_IPT = 'RECADASTRA' "
                              "where COD_EMP_IPT = 1 and COD_IPT = ?"),
               {total, code});
    return;
  }
  static const char* const kPairs[][3] = {{"0042", "0002", "0"}, {"0043", "0001", "0"}, {"0044", "0001", "0"},
                                          {"0045", "0001", "0"}, {"0046", "0003", "0"}, {"0047", "0003", "0"},
                                          {"0048", "0004", "0"}, {"0049", "0002", "0"}, {"0050", "0004", "0"},
                                          {"0051", "0003", "0"}, {"0052", "0003", "0"}, {"0053", "0001", "0"},
                                          {"0999", "0001", "1"}};
  // The characteristic rows go as one block, as the routine sends them.
  static const std::vector<QString> characteristics = [] {
    QString block = QStringLiteral("EXECUTE BLOCK (AREA INTEGER = ?) AS BEGIN\n");
    for (const auto& pair : kPairs)
      block += QStringLiteral("INSERT INTO IP_REL_AREAS(COD_EMP_REL,COD_REL,COD_ARE_REL,TP_ARE_REL,COD_CRT_REL,"
                              "COD_DCR_REL,QTD_REL,LOGIN_INC_REL)VALUES ( 1,GEN_ID(GEN_IP_REL_AREAS,1),:AREA,'E',"
                              "'%1','%2','%3','RECADASTRA' );\n")
                   .arg(QLatin1StringView(pair[0]), QLatin1StringView(pair[1]), QLatin1StringView(pair[2]));
    return std::vector<QString>{block + QStringLiteral("END")};
  }();
  Grava_IPHisAlteracao(db, QStringLiteral("1"), QStringLiteral("RECADASTRA"), code, dataHoraAtual(),
                       QStringLiteral("ÁREA AUTORIZADA"), measured, Currency());
  db::Statement& insert = db.statement(QStringLiteral(
      "insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, TP_ZNA_ARE, DESCRI_ARE, "
      "DTA_CONSTRU_ARE, MEDIDA_ARE, AUTAREAE_ARE, NAUTAREAE_ARE, LOGIN_INC_ARE, DTA_INC_ARE) values (1, "
      "GEN_ID(GEN_AREAS,1), 'E', ?, '00001', '01 - Edificado', 'AREA MEDIDA PELO RECADASTRAMENTO', '13.12.2014', ?, ?, "
      "0, 'RECADASTRA', '23.12.2014') returning COD_ARE"));
  insert.execute({code, written, written});
  const std::int64_t area = insert.integer(u"COD_ARE");
  for (const QString& sql : characteristics) db.execute(sql, {area});
  db.execute(QStringLiteral("update IP_CAD_IPTU set TOTAREAS_EDIF_IPT = ?, LOGIN_ALT_IPT = 'RECADASTRA' "
                            "where COD_EMP_IPT = 1 and COD_IPT = ?"),
             {written, code});
}

// The statements of RecadastramentoBosquela for one row.
void bosquelaStatements(db::Connection& db, const SurveyRow& row) {
  const QString& code = row.code;
  // The count, the largest area, the total and the chosen area in one
  // single-row select.
  db::Statement& facts = db.statement(QStringLiteral(
      "select (select COUNT(*) from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ?) as QTD, "
      "(select MAX(MEDIDA_ARE) from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ?) as "
      "Medida_are, (select MAX(TOTAREAS_EDIF_IPT) from IP_CAD_IPTU where COD_EMP_IPT = 1 and COD_IPT = ?) as "
      "TOTAREAS_EDIF_IPT, (select first 1 COD_ARE from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'E' and "
      "COD_IPT_ARE = ? order by COD_ZNA_ARE, COD_ARE) as COD_ARE from RDB$DATABASE"));
  facts.openSingleRow({code, code, code, code});
  const std::int64_t areas = facts.integer(u"qtd");
  const Currency measured = Currency::parse(PontoParaVirgula(row.measured));
  const QString written = VirgulaParaPonto(row.measured);
  const QString setTotal = QStringLiteral(
      "update IP_CAD_IPTU set TOTAREAS_EDIF_IPT = ?, LOGIN_ALT_IPT = 'RECADASTRA' where COD_EMP_IPT = 1 and COD_IPT = ?");
  if (areas < 1) {
    Grava_IPHisAlteracao(db, QStringLiteral("1"), QStringLiteral("RECADASTRA"), code, dataHoraAtual(),
                         QStringLiteral("ÁREA AUTORIZADA"), measured, Currency());
    db.statement(QStringLiteral("insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, "
                                "TP_ZNA_ARE, DESCRI_ARE, DTA_CONSTRU_ARE, MEDIDA_ARE, AUTAREAE_ARE, NAUTAREAE_ARE, "
                                "LOGIN_INC_ARE, DTA_INC_ARE) values (1, GEN_ID(GEN_AREAS,1), 'E', ?, '00001', "
                                "'01 - Edificado', 'AREA MEDIDA PELO RECADASTRAMENTO', '23.01.2015', ?, ?, 0, "
                                "'RECADASTRA', '23.01.2015') returning COD_ARE"))
        .execute({code, written, written});
    db.execute(setTotal, {written, code});
    return;
  }
  const Currency largest = facts.currency(u"Medida_are");
  Currency total = facts.currency(u"TOTAREAS_EDIF_IPT");
  if (total == Currency()) total = largest;
  const Currency difference = measured - largest;
  total += difference;
  const std::int64_t area = facts.integer(u"COD_ARE");
  db.execute(QStringLiteral("update IP_CAD_AREAS set MEDIDA_ARE = MEDIDA_ARE + CAST(? AS NUMERIC(18,4)), "
                            "AUTAREAE_ARE = AUTAREAE_ARE + CAST(? AS NUMERIC(18,4)), LOGIN_ALT_ARE = 'RECADASTRA' "
                            "where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = ? and COD_ARE = ?"),
             {difference, difference, code, area});
  Grava_IPHisAlteracao(db, QStringLiteral("1"), QStringLiteral("RECADASTRA"), code, dataHoraAtual(),
                       QStringLiteral("ÁREA AUTORIZADA"), measured, largest);
  db.execute(setTotal, {total, code});
}



// The statements alone; `grouped` commits as the run frame does.
Timing statementsPass(const QString& path, const std::vector<SurveyRow>& rows,
                      const std::function<void(db::Connection&, const SurveyRow&)>& statements, bool grouped,
                      bool units = false) {
  const RunOptions policy;
  db::Connection db(settingsFor(path));
  db.attach();
  const Stopwatch timer;
  db.startTransaction();
  QElapsedTimer sinceCommit;
  sinceCommit.start();
  int rowsSinceCommit = 0;
  for (const SurveyRow& row : rows) {
    std::optional<db::Unit> unit;
    if (units) unit.emplace(db);
    statements(db, row);
    if (unit) unit->keep();
    if (grouped && (++rowsSinceCommit >= policy.commitEveryRows || sinceCommit.elapsed() >= policy.commitEveryMs)) {
      db.commit();
      db.startTransaction();
      sinceCommit.start();
      rowsSinceCommit = 0;
    }
  }
  db.commit();
  const Timing elapsed = timer.elapsed();
  db.detach();
  return elapsed;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_reregistration ROUTINE WORKBOOK WORKDIR REPEATS\n");
    return 2;
  }
  const QString name = QString::fromLocal8Bit(argv[1]);
  const QString workbookPath = QString::fromLocal8Bit(argv[2]);
  const QString workdir = QString::fromLocal8Bit(argv[3]);
  const int repeats = std::max(1, std::atoi(argv[4]));
  try {
    const Routine* routine = findRoutine(name);
    if (routine == nullptr) throw Error(QStringLiteral("no routine %1").arg(name));
    std::function<void(db::Connection&, const SurveyRow&)> statements;
    if (name == u"RecadastramentoTabirana") {
      statements = tabiranaStatements;
    } else if (name == u"RecadastramentoBosquela") {
      statements = bosquelaStatements;
    } else if (qgetenv("BENCH_PASSES") != "run") {
      // Another member times its run pass alone (BENCH_PASSES=run).
      throw Error(QStringLiteral("no baseline for %1").arg(name));
    }

    // The rows the routine reads, taken from the workbook before any timing.
    std::vector<SurveyRow> rows;
    {
      const Workbook workbook(workbookPath);
      for (int r = routine->firstRow; r <= routine->lastRow; ++r) {
        const QString a = Trim(workbook.text(r, 0));
        if (a.isEmpty()) continue;
        rows.push_back({ZerosAEsquerda(9, a), Trim(workbook.text(r, 1))});
      }
    }

    const QString seeded = QDir(workdir).filePath(QStringLiteral("seeded.fdb"));
    if (!QFile::exists(seeded)) seed(seeded, static_cast<int>(rows.size()));
    const QString copy = QDir(workdir).filePath(QStringLiteral("pass.fdb"));

    struct Kind {
      const char* label;
      std::function<Timing(const QString&)> pass;
      std::vector<double> wall, cpu;
    };
    std::vector<Kind> kinds = {
        {"run", [&](const QString& p) { return runPass(p, *routine, workbookPath); }, {}},
        {"journaled",
         [&](const QString& p) {
           int count = 0;
           return runPass(p, *routine, workbookPath, count, {}, true, qint64(rows.size()));
         },
         {}},
        {"baseline", [&](const QString& p) { return statementsPass(p, rows, statements, true); }, {}},
        {"floor", [&](const QString& p) { return statementsPass(p, rows, statements, false); }, {}},
        {"units", [&](const QString& p) { return statementsPass(p, rows, statements, true, true); }, {}},
    };
    if (const QByteArray only = qgetenv("BENCH_PASSES"); !only.isEmpty()) {
      const QList<QByteArray> names = only.split(',');
      std::erase_if(kinds, [&](const Kind& kind) { return !names.contains(QByteArray(kind.label)); });
    }
    // Interleaved, so that a slower spell of the machine falls on every kind.
    for (int i = 0; i < repeats; ++i) {
      for (Kind& kind : kinds) {
        QFile::remove(copy);
        if (!QFile::copy(seeded, copy)) throw Error(QStringLiteral("cannot copy %1").arg(seeded));
        const auto [wall, cpu] = kind.pass(copy);
        kind.wall.push_back(wall);
        kind.cpu.push_back(cpu);
      }
    }
    QFile::remove(copy);
    for (Kind& kind : kinds) {
      std::sort(kind.wall.begin(), kind.wall.end());
      std::sort(kind.cpu.begin(), kind.cpu.end());
      std::printf("%s\t%s\t%zu\t%.4f\t%.4f\t%.4f\t%.4f\n", argv[1], kind.label, rows.size(), kind.wall.front(),
                  kind.wall[kind.wall.size() / 2], kind.cpu.front(), kind.cpu[kind.cpu.size() / 2]);
    }
  } catch (const std::exception& e) {
    return failed("bench_reregistration", e);
  }
  return 0;
}
