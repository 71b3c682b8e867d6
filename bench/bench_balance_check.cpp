// The cost of the debt check on a large debt database.
//
//   bench_balance_check WORKDIR REPEATS
//
// A database is made once in WORKDIR: 20,000 debts of 10 instalments each
// (200,000 instalments, one revenue line each, the debt's number as the
// origin). The first instalment of every debt is a group of the outer list
// (guide 99, 20,000 groups); of the other nine, one is open at the cut-off
// in the even debts and none in the odd ones, so half the groups are shown.
// The indexes' statistics are brought up to date, as a database in use has
// them. Each pass reads the same file (the check writes nothing):
//
//   per-group      VerificaDiferenca as the roster has it: the outer list,
//                  then the search of each group's origin;
//   one-statement  the same debt codes from one statement.
//
// The front end counts the messages and never waits. Prints one line per
// pass kind, wall-clock and processor seconds (user and system, the
// embedded engine's threads included):
//   KIND<TAB>GROUPS<TAB>SHOWN<TAB>BEST<TAB>MEDIAN<TAB>BEST_CPU<TAB>MEDIAN_CPU

#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Reads.h"
#include "routines/Routine.h"
#include "routines/taxpayer/Taxpayer.h"

using namespace conversor;

using namespace conversor::bench;

namespace {

constexpr int kDebts = 20000;
constexpr int kInstalmentsPerDebt = 10;

// Counts the messages and keeps them, to compare the two forms; never waits.
class Counting : public FrontEnd {
 public:
  void setLabel(Label, const QString&) override {}
  void addListLine(const QString&) override {}
  int listLineCount() const override { return 0; }
  void showMessage(const QString& text) override { shown.push_back(text); }
  std::vector<QString> shown;
};


void seed(const QString& path) {
  db::createCatalogueDatabase(path, QStringLiteral("ZETUSR"), false);
  db::Connection db(settingsFor(path));
  db.startTransaction();
  db.execute(QStringLiteral("INSERT INTO GR_RECEITA (COD_EMP_REC, COD_REC) VALUES (1, 1)"));
  db::Statement& debt =
      db.statement(QStringLiteral("INSERT INTO FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV) VALUES (1, ?, 1)"));
  db::Statement& instalment = db.statement(QStringLiteral(
      "INSERT INTO FI_PARCELA (COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, NGUIA_PAR, SITUACAO_PAR, PARCE_PAR, "
      "DATAVENCI, DATAGERACAO_PAR, DATAINSCRI_PAR, DATAPARCE_PAR, DATAMOVIM_PAR, DATACANCELA_PAR) "
      "VALUES (1, ?, ?, 'N', ?, ?, 'N', '10.12.2012', '01.12.2012', '20.12.2012', ?, ?, ?)"));
  db::Statement& line = db.statement(QStringLiteral(
      "INSERT INTO FI_RECEITAS (COD_EMP_FRC, COD_DIV_FRC, PARCELA_PAR_FRC, TP_PAR_FRC, COD_REC_FRC, CODORIGEM_FRC, "
      "CODULTORI_FRC, LVALOR_FRC, LISENTO_FRC, SITUACAO_FRC) VALUES (1, ?, ?, 'N', 1, ?, ?, 100, 5, ?)"));
  const QDate before(2012, 11, 30);
  const QDate after(2013, 2, 1);
  for (int d = 1; d <= kDebts; ++d) {
    const QString code = QStringLiteral("%1").arg(d, 8, 10, QLatin1Char('0'));
    debt.execute({code});
    const int open = d % 2 == 0 ? 2 + d % (kInstalmentsPerDebt - 1) : 0;
    for (int p = 1; p <= kInstalmentsPerDebt; ++p) {
      const QString number = QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
      int situation = 0;
      db::Param agreed = nullptr, moved = nullptr, cancelled = nullptr;
      if (p == 1) {
        situation = 26;  // the group itself is never open
      } else if (p == open) {
        situation = 1 + p % 3;
      } else {
        // Closed before the cut-off, by each of the ways out.
        switch (p % 3) {
          case 0: situation = 5, agreed = before; break;
          case 1: situation = 7, moved = before; break;
          default: situation = 9, cancelled = before; break;
        }
      }
      instalment.execute({code, number, p == 1 ? 99 : 1, situation, agreed, moved, cancelled});
      line.execute({code, number, d, d % 7, 2 + p % 2});
    }
  }
  db.commit();
  // The indexes were made on empty tables; without their selectivity the
  // engine picks the company prefix of the instalment index for every
  // search and reads the whole table each time. A database in use has it
  // from its last restore or maintenance.
  QStringList indexes;
  db::Statement& names = db.statement(
      QStringLiteral("SELECT RDB$INDEX_NAME AS NAME FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
  for (names.open(); !names.eof(); names.next()) indexes << names.text(u"NAME").trimmed();
  names.close();
  db.startTransaction();
  for (const QString& index : indexes) db.execute(QStringLiteral("SET STATISTICS INDEX %1").arg(index));
  db.commit();
  db.detach();
}


}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_balance_check WORKDIR REPEATS\n");
    return 2;
  }
  const QString workdir = QString::fromLocal8Bit(argv[1]);
  const int repeats = std::max(1, std::atoi(argv[2]));
  try {
    const Routine* perGroup = findRoutine(u"VerificaDiferenca");
    if (perGroup == nullptr) throw Error(QStringLiteral("no routine VerificaDiferenca"));
    Routine oneStatement = *perGroup;
    oneStatement.query = taxpayer::debtsWithoutOpenInstalmentSql();
    oneStatement.queryFields = {QStringLiteral("COD_DIV_PAR")};
    oneStatement.row = taxpayer::reportDebt();

    const QString path = QDir(workdir).filePath(QStringLiteral("debts.fdb"));
    if (!QFile::exists(path)) seed(path);

    struct Kind {
      const char* label;
      const Routine* routine;
      std::vector<double> wall, cpu;
      std::vector<QString> shown;
    };
    std::vector<Kind> kinds = {{"per-group", perGroup, {}, {}, {}}, {"one-statement", &oneStatement, {}, {}, {}}};
    int groups = 0;
    {
      db::Connection db(settingsFor(path));
      groups = int(db::firstInteger(db, QStringLiteral("SELECT COUNT(*) AS N FROM (") +
                                            QString::fromUtf8(taxpayer::debtGroupsSql().data(),
                                                              qsizetype(taxpayer::debtGroupsSql().size())) +
                                            QStringLiteral(")"),
                                    {}, u"N"));
    }
    // Interleaved, so that a slower spell of the machine falls on both.
    for (int i = 0; i < repeats; ++i) {
      for (Kind& kind : kinds) {
        db::Connection db(settingsFor(path));
        db.attach();
        Counting ui;
        QElapsedTimer wall;
        const double cpu = processorSeconds();
        wall.start();
        runRoutine(*kind.routine, {}, db, ui);
        kind.wall.push_back(double(wall.nsecsElapsed()) / 1e9);
        kind.cpu.push_back(processorSeconds() - cpu);
        db.detach();
        if (!kind.shown.empty() && kind.shown != ui.shown) throw Error(QStringLiteral("%1 changed between passes")
                                                                            .arg(QLatin1StringView(kind.label)));
        kind.shown = std::move(ui.shown);
      }
    }
    if (kinds[0].shown != kinds[1].shown) throw Error(QStringLiteral("the two forms show different debts"));
    for (Kind& kind : kinds) {
      std::sort(kind.wall.begin(), kind.wall.end());
      std::sort(kind.cpu.begin(), kind.cpu.end());
      // The closing "0" is one of the messages.
      std::printf("%s\t%d\t%zu\t%.4f\t%.4f\t%.4f\t%.4f\n", kind.label, groups, kind.shown.size() - 1,
                  kind.wall.front(), kind.wall[kind.wall.size() / 2], kind.cpu.front(),
                  kind.cpu[kind.cpu.size() / 2]);
    }
  } catch (const std::exception& e) {
    return failed("bench_balance_check", e);
  }
  return 0;
}
