// The cost of a dry run that goes on past failing rows against a clean dry
// run of the same survey.
//
//   bench_failing_rows CLEAN.xls FAILING.xls WORKDIR REPEATS
//
// Both workbooks are surveys of RecadastramentoTabirana (code in A, area in
// B) over the same properties; FAILING has every tenth row failing, half of
// them with an area that is not a number and half with an area the
// database refuses (666, by a trigger present in both runs). A seeded
// database is made once in WORKDIR as the re-registration benchmark makes
// it; a dry run leaves it as it was, so every pass runs on it.
//
// Prints one line per workbook, then the ratio of processor times:
//   KIND<TAB>ROWS<TAB>FAILED<TAB>BEST_WALL<TAB>BEST_CPU<TAB>MEDIAN_CPU

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "db/Catalogue.h"
#include "util/UnitFuncoes.h"

using namespace conversor;
using namespace conversor::bench;

namespace {

void seed(const QString& path, int properties) {
  db::createCatalogueDatabase(path, QStringLiteral("ZETUSR"), qgetenv("BENCH_FORCED_WRITES") != "0");
  db::Connection db(settingsFor(path));
  db.execute(QStringLiteral("create exception E_AREA_REFUSED 'area refused'"));
  db.execute(QStringLiteral("create trigger T_REFUSE_AREA for IP_CAD_AREAS before insert or update as begin "
                            "if (new.MEDIDA_ARE = 666) then exception E_AREA_REFUSED; end"));
  db.startTransaction();
  db::Statement& property = db.statement(QStringLiteral(
      "insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, TOTAREAS_EDIF_IPT) values (1, ?, ?)"));
  db::Statement& area = db.statement(QStringLiteral(
      "insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, MEDIDA_ARE, AUTAREAE_ARE) "
      "values (1, GEN_ID(GEN_AREAS,1), 'E', ?, ?, ?, ?)"));
  for (int i = 1; i <= properties; ++i) {
    const QString code = ZerosAEsquerda(9, QString::number(i));
    const int areas = i % 3 == 0 ? 1 : i % 3 == 1 ? 0 : 3;
    const Currency each = Currency::fromInteger(40 + i % 60);
    property.execute({code, Currency::fromTicks(each.ticks() * areas)});
    for (int a = 0; a < areas; ++a) area.execute({code, QStringLiteral("0000%1").arg(a + 1), each, each});
  }
  db.commit();
  db.detach();
}

struct Pass {
  Timing timing;
  int rows = 0;
  int failed = 0;
};

Pass dryRun(const QString& path, const Routine& routine, const QString& workbook) {
  OutcomeReport report;
  RunOptions options;
  options.dryRun = true;
  options.report = &report;
  options.maxErrors = 0;
  int count = 0;
  const Timing timing = runPass(path, routine, workbook, count, options);
  return {timing, report.summary().rowsRead, report.summary().count(Outcome::Failed)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_failing_rows CLEAN.xls FAILING.xls WORKDIR REPEATS\n");
    return 2;
  }
  const QString clean = QString::fromLocal8Bit(argv[1]);
  const QString failing = QString::fromLocal8Bit(argv[2]);
  const QString workdir = QString::fromLocal8Bit(argv[3]);
  const int repeats = std::max(1, std::atoi(argv[4]));
  try {
    const Routine* routine = findRoutine(u"RecadastramentoTabirana");
    const QString seeded = QDir(workdir).filePath(QStringLiteral("failing-rows.fdb"));
    if (!QFile::exists(seeded)) seed(seeded, routine->lastRow - routine->firstRow + 1);
    struct Kind {
      const char* label;
      QString workbook;
      std::vector<double> wall, cpu;
      int rows = 0, failed = 0;
    };
    std::vector<Kind> kinds = {{"clean", clean, {}, {}}, {"failing", failing, {}, {}}};
    // Interleaved, so that a slower spell of the machine falls on both.
    for (int i = 0; i < repeats; ++i) {
      for (Kind& kind : kinds) {
        const Pass pass = dryRun(seeded, *routine, kind.workbook);
        kind.wall.push_back(pass.timing.first);
        kind.cpu.push_back(pass.timing.second);
        kind.rows = pass.rows;
        kind.failed = pass.failed;
      }
    }
    for (Kind& kind : kinds) {
      std::sort(kind.wall.begin(), kind.wall.end());
      std::sort(kind.cpu.begin(), kind.cpu.end());
      std::printf("%s\t%d\t%d\t%.4f\t%.4f\t%.4f\n", kind.label, kind.rows, kind.failed, kind.wall.front(),
                  kind.cpu.front(), kind.cpu[kind.cpu.size() / 2]);
    }
  } catch (const std::exception& e) {
    return failed("bench_failing_rows", e);
  }
  return 0;
}
