// The document audit (VerificaContribuintes) over a generated registry.
//
//   bench_document_audit seed DATABASE TAXPAYERS
//   bench_document_audit run DATABASE
//
// seed makes the database: TAXPAYERS taxpayers of company 1, one in three
// with a valid CPF, the others with a number that fails its check digits.
// run runs the routine through the run frame, its outcomes reported to a
// report that keeps the last row only, as the command line does without
// --report (BENCH_SERVER reaches the file through a server), and prints the wall-clock and processor seconds and
// the process's peak resident memory in KiB:
//   WALL<TAB>CPU<TAB>PEAK_KIB<TAB>COUNT_TAGGED

#include <sys/resource.h>

#include <QString>
#include <cstdio>

#include "BenchSupport.h"
#include "db/Catalogue.h"
#include "routines/Routine.h"

using namespace conversor;
using namespace conversor::bench;

namespace {

void seed(const QString& path, int taxpayers) {
  db::createCatalogueDatabase(path, QStringLiteral("ZETUSR"), qgetenv("BENCH_FORCED_WRITES") != "0");
  db::Connection db(settingsFor(path));
  db.execute(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= N) DO BEGIN "
                            "INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, CNPJ_CNT) VALUES (1, "
                            "LPAD(:I, 9, '0'), IIF(MOD(:I, 3) = 0, '529.982.247-25', '1234567890' || MOD(:I, 10))); "
                            "I = I + 1; END END"),
             {taxpayers});
  db.detach();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_document_audit seed DATABASE TAXPAYERS | run DATABASE | run-journaled DATABASE\n");
    return 2;
  }
  const QString mode = QString::fromLocal8Bit(argv[1]);
  const QString path = QString::fromLocal8Bit(argv[2]);
  try {
    if (mode == u"seed") {
      seed(path, argc > 3 ? std::atoi(argv[3]) : 10000);
      return 0;
    }
    int count = 0;
    qint64 taxpayers = 0;
    {
      db::Connection db(settingsFor(path));
      db::Statement& all = db.statement(QStringLiteral("SELECT COUNT(*) AS N FROM GR_CONTRIBUINTES"));
      all.openSingleRow();
      taxpayers = all.integer(u"N");
      db.detach();
    }
    // "run-journaled": the run keeps the journal of what it replaces.
    const Timing timing =
        runPass(path, *findRoutine(u"VerificaContribuintes"), {}, count, {}, mode == u"run-journaled", taxpayers);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    db::Connection db(settingsFor(path));
    db::Statement& select =
        db.statement(QStringLiteral("SELECT COUNT(*) AS N FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'INVALIDO'"));
    select.openSingleRow();
    std::printf("%.3f\t%.3f\t%ld\t%s\n", timing.first, timing.second, usage.ru_maxrss,
                select.text(u"N").toUtf8().constData());
    db.detach();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
