// The cost of a section-value run (SecaoCurivaca) against the cost of its
// statements.
//
//   bench_section_values WORKBOOK WORKDIR REPEATS
//
// WORKBOOK is a section workbook (sector A, block B, section C, street D,
// value E) on rows 2 to 29999. A seeded database is made once in WORKDIR:
// 30,000 sections of 2016, type "ITBI", section i with sector i / 1000 and
// block i % 1000 (both three digits), section code "1" and street
// 100 + i % 50. Each pass then runs on a fresh copy of it, with the engine's
// forced writes on as a real database has them:
//
//   run    the routine through the run frame, workbook and all, its rows
//          committed in the frame's groups with a savepoint each;
//   floor  the same update for the same rows on the same database layer, in
//          one transaction, without workbook, frame or savepoint.
//
// BENCH_FORCED_WRITES=0 in the environment turns forced writes off.
//
// Prints one line per pass kind, wall-clock seconds and then the process's
// processor seconds (user and system, every thread of the embedded engine
// included):
//   SecaoCurivaca<TAB>KIND<TAB>ROWS<TAB>BEST<TAB>MEDIAN<TAB>BEST_CPU<TAB>MEDIAN_CPU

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

constexpr int kSections = 30000;

const QString kUpdate = QStringLiteral(
    "update IP_SECAO set VALOR_SCO = ? where COD_EMP_SCO = 1 and ANO_STR_SCO = 2016 and COD_LOG_SCO = ? and "
    "SETOR_SCO = ? and QUADRA_SCO = ? and CODD_SCO = ? and TPDEFINICAO_SCO = 'ITBI'");


// The update's parameters for one row, as the routine makes them.
struct SectionRow {
  Currency value;
  QString street, sector, block, section;
};


void seed(const QString& path) {
  db::createCatalogueDatabase(path, QStringLiteral("ZETUSR"), qgetenv("BENCH_FORCED_WRITES") != "0");
  db::Connection db(settingsFor(path));
  db.startTransaction();
  db::Statement& section = db.statement(QStringLiteral(
      "insert into IP_SECAO (COD_EMP_SCO, ANO_STR_SCO, COD_LOG_SCO, SETOR_SCO, QUADRA_SCO, CODD_SCO, "
      "TPDEFINICAO_SCO) values (1, 2016, ?, ?, ?, '1', 'ITBI')"));
  for (int i = 0; i < kSections; ++i)
    section.execute({100 + i % 50, ZerosAEsquerda(3, QString::number(i / 1000)),
                     ZerosAEsquerda(3, QString::number(i % 1000))});
  db.commit();
  // A database in use has its index statistics.
  db.startTransaction();
  db.execute(QStringLiteral(
      "execute block as declare name varchar(63); begin "
      "for select rdb$index_name from rdb$indices where rdb$system_flag = 0 into :name do "
      "execute statement 'set statistics index ' || name; end"));
  db.commit();
  db.detach();
}



Timing floorPass(const QString& path, const std::vector<SectionRow>& rows) {
  db::Connection db(settingsFor(path));
  db.attach();
  const Stopwatch timer;
  db.startTransaction();
  for (const SectionRow& row : rows) db.execute(kUpdate, {row.value, row.street, row.sector, row.block, row.section});
  db.commit();
  const Timing elapsed = timer.elapsed();
  db.detach();
  return elapsed;
}


// What a pass left: every listed section valued, and the values' sum.
QString outcome(const QString& path) {
  db::Connection db(settingsFor(path));
  const QStringList result =
      db::firstTexts(db, QStringLiteral("select count(VALOR_SCO) as valued, sum(VALOR_SCO) as total from IP_SECAO"),
                     {}, {u"valued", u"total"})
          .value_or(QStringList{});
  db.detach();
  return result.join(u' ');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_section_values WORKBOOK WORKDIR REPEATS\n");
    return 2;
  }
  const QString workbookPath = QString::fromLocal8Bit(argv[1]);
  const QString workdir = QString::fromLocal8Bit(argv[2]);
  const int repeats = std::max(1, std::atoi(argv[3]));
  try {
    const Routine* routine = findRoutine(u"SecaoCurivaca");
    if (routine == nullptr) throw Error(QStringLiteral("no routine SecaoCurivaca"));

    // The rows the routine updates, taken from the workbook before any timing.
    std::vector<SectionRow> rows;
    {
      const Workbook workbook(workbookPath);
      const auto cell = [&workbook](int r, char column) { return Trim(workbook.text(r, column - 'A')); };
      for (int r = routine->firstRow; r <= routine->lastRow; ++r) {
        if (cell(r, 'A').isEmpty() || cell(r, 'D').isEmpty()) continue;
        rows.push_back({Currency::parse(PontoParaVirgula(cell(r, 'E'))), cell(r, 'D'),
                        ZerosAEsquerda(3, cell(r, 'A')), ZerosAEsquerda(3, cell(r, 'B')), cell(r, 'C')});
      }
    }

    const QString seeded = QDir(workdir).filePath(QStringLiteral("seeded.fdb"));
    if (!QFile::exists(seeded)) seed(seeded);
    const QString copy = QDir(workdir).filePath(QStringLiteral("pass.fdb"));

    struct Kind {
      const char* label;
      std::function<Timing(const QString&)> pass;
      std::vector<double> wall, cpu;
    };
    std::vector<Kind> kinds = {
        {"run", [&](const QString& p) { return runPass(p, *routine, workbookPath); }, {}, {}},
        {"floor", [&](const QString& p) { return floorPass(p, rows); }, {}, {}},
        // As the command line and the window run it: every row's outcome
        // told and kept for the report.
        {"report",
         [&](const QString& p) {
           OutcomeReport report;
           RunOptions options;
           options.report = &report;
           int count = 0;
           return runPass(p, *routine, workbookPath, count, options);
         },
         {},
         {}},
    };
    // Interleaved, so that a slower spell of the machine falls on every kind.
    QString expected;
    for (int i = 0; i < repeats; ++i) {
      for (Kind& kind : kinds) {
        QFile::remove(copy);
        if (!QFile::copy(seeded, copy)) throw Error(QStringLiteral("cannot copy %1").arg(seeded));
        const auto [wall, cpu] = kind.pass(copy);
        // Every pass must do the same work: the same sections with the same values.
        const QString left = outcome(copy);
        if (!expected.isEmpty() && left != expected)
          throw Error(QStringLiteral("the %1 pass left %2, another %3").arg(QLatin1StringView(kind.label), left, expected));
        expected = left;
        kind.wall.push_back(wall);
        kind.cpu.push_back(cpu);
      }
    }
    QFile::remove(copy);
    std::fprintf(stderr, "bench_section_values: %zu rows, sections valued and their sum: %s\n", rows.size(),
                 expected.toLocal8Bit().constData());
    for (Kind& kind : kinds) {
      std::sort(kind.wall.begin(), kind.wall.end());
      std::sort(kind.cpu.begin(), kind.cpu.end());
      std::printf("SecaoCurivaca\t%s\t%zu\t%.4f\t%.4f\t%.4f\t%.4f\n", kind.label, rows.size(), kind.wall.front(),
                  kind.wall[kind.wall.size() / 2], kind.cpu.front(), kind.cpu[kind.cpu.size() / 2]);
    }
  } catch (const std::exception& e) {
    return failed("bench_section_values", e);
  }
  return 0;
}
