// The cost of reloading the activity codes (cnae) against the cost of its
// statements.
//
//   bench_activity_codes WORKBOOK WORKDIR REPEATS
//
// WORKBOOK is an activity-code workbook (code F, description G) on rows 2
// to 29999. A database is made once in WORKDIR holding 1,332 activity codes
// (the table the reload empties). Each pass then runs on a fresh copy of it,
// with the engine's forced writes on as a real database has them:
//
//   run    the routine through the run frame, workbook and all (one
//          transaction, a savepoint per row);
//   floor  the same statements for the same rows on the same database layer
//          in one transaction, without workbook, frame or savepoint.
//
// BENCH_FORCED_WRITES=0 in the environment turns forced writes off.
//
// Prints one line per pass kind, wall-clock seconds and then the process's
// processor seconds (user and system, every thread of the embedded engine
// included), and the rows the table holds afterwards:
//   cnae<TAB>KIND<TAB>ROWS<TAB>BEST<TAB>MEDIAN<TAB>BEST_CPU<TAB>MEDIAN_CPU<TAB>CODES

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

constexpr int kRegisteredCodes = 1332;


// The two cells the routine reads, trimmed.
struct CodeRow {
  QString printed, description;
};


void seed(const QString& path) {
  db::createCatalogueDatabase(path, QStringLiteral("ZETUSR"), qgetenv("BENCH_FORCED_WRITES") != "0");
  db::Connection db(settingsFor(path));
  db.startTransaction();
  db::Statement& code = db.statement(QStringLiteral("insert into LI_CNAE values (1, ?, ?, 'N')"));
  for (int i = 1; i <= kRegisteredCodes; ++i)
    code.execute({QStringLiteral("%1").arg(i * 7, 7, 10, QLatin1Char('0')), QStringLiteral("Atividade %1").arg(i)});
  db.commit();
  db.detach();
}

// The statements of cnae for one row, as it sends them.
void codeStatements(db::Connection& db, const CodeRow& row) {
  if (row.printed.isEmpty()) return;
  if (row.printed == u"Subclasse") return;
  const QString code = SomenteNumeros(row.printed);
  if (db::hasRow(db, QStringLiteral("select COD_CNA from LI_CNAE where COD_EMP_CNA = 1 and COD_CNA = ?"), {code}))
    return;
  db.execute(QStringLiteral("insert into LI_CNAE (COD_EMP_CNA, COD_CNA, DESCRICAO_CNA, TITULO_CNA) "
                            "values (1, ?, ?, 'N')"),
             {code, row.description});
}



Timing floorPass(const QString& path, const std::vector<CodeRow>& rows) {
  db::Connection db(settingsFor(path));
  db.attach();
  const Stopwatch timer;
  db.startTransaction();
  db.execute(QStringLiteral("delete from LI_CNAE"));
  for (const CodeRow& row : rows) codeStatements(db, row);
  db.commit();
  const Timing elapsed = timer.elapsed();
  db.detach();
  return elapsed;
}


std::int64_t codesIn(const QString& path) {
  db::Connection db(settingsFor(path));
  const std::int64_t codes =
      db::firstInteger(db, QStringLiteral("select count(*) as codes from LI_CNAE"), {}, u"codes");
  db.detach();
  return codes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_activity_codes WORKBOOK WORKDIR REPEATS\n");
    return 2;
  }
  const QString workbookPath = QString::fromLocal8Bit(argv[1]);
  const QString workdir = QString::fromLocal8Bit(argv[2]);
  const int repeats = std::max(1, std::atoi(argv[3]));
  try {
    const Routine* routine = findRoutine(u"cnae");
    if (routine == nullptr) throw Error(QStringLiteral("no routine cnae"));

    // The rows the routine reads, taken from the workbook before any timing.
    std::vector<CodeRow> rows;
    {
      const Workbook workbook(workbookPath);
      for (int r = routine->firstRow; r <= routine->lastRow; ++r)
        rows.push_back({Trim(workbook.text(r, 'F' - 'A')), Trim(workbook.text(r, 'G' - 'A'))});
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
    };
    // Interleaved, so that a slower spell of the machine falls on every kind.
    std::int64_t expectedCodes = -1;
    for (int i = 0; i < repeats; ++i) {
      for (Kind& kind : kinds) {
        QFile::remove(copy);
        if (!QFile::copy(seeded, copy)) throw Error(QStringLiteral("cannot copy %1").arg(seeded));
        const auto [wall, cpu] = kind.pass(copy);
        // Every pass must do the same work: the same codes are left.
        const std::int64_t codes = codesIn(copy);
        if (expectedCodes >= 0 && codes != expectedCodes)
          throw Error(QStringLiteral("the %1 pass left %2 codes, another %3")
                          .arg(QLatin1StringView(kind.label))
                          .arg(codes)
                          .arg(expectedCodes));
        expectedCodes = codes;
        kind.wall.push_back(wall);
        kind.cpu.push_back(cpu);
      }
    }
    QFile::remove(copy);
    for (Kind& kind : kinds) {
      std::sort(kind.wall.begin(), kind.wall.end());
      std::sort(kind.cpu.begin(), kind.cpu.end());
      std::printf("cnae\t%s\t%zu\t%.4f\t%.4f\t%.4f\t%.4f\t%lld\n", kind.label, rows.size(), kind.wall.front(),
                  kind.wall[kind.wall.size() / 2], kind.cpu.front(), kind.cpu[kind.cpu.size() / 2],
                  static_cast<long long>(expectedCodes));
    }
  } catch (const std::exception& e) {
    return failed("bench_activity_codes", e);
  }
  return 0;
}
