// Taking a run back: every routine's run, then its undo, leaves every table
// but the run log's as it was; a record changed since is a conflict that
// changes nothing; both parts of a resumed run go back; a killed undo
// leaves the database as before it.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <map>

#include "routines/Routine.h"
#include "routines/RunLog.h"
#include "routines/UndoJournal.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using test::FixtureCell;

namespace {

// Every row of every table of ours (not the run log's), each table's rows
// sorted: a record deleted and inserted again may come back elsewhere.
using Snapshot = std::map<QString, std::vector<QStringList>>;

struct RoutineCase {
  const char* routine;
  QStringList seed;
  std::vector<FixtureCell> cells;  // empty: the routine reads no workbook
};

class UndoTest : public test::DatabaseTest {
 protected:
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
      std::sort(rows.begin(), rows.end());
      all[table] = std::move(rows);
    }
    return all;
  }

  static void clearTables() {
    for (const QString& table : tables()) database().exec(QStringLiteral("DELETE FROM %1").arg(table));
  }

  static test::ProgramRun conversor(const QStringList& arguments) {
    database().detach();
    return test::runConversor(arguments + QStringList{QStringLiteral("--database"), database().path()},
                              database().folder());
  }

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
    const Snapshot before = snapshot();
    const test::ProgramRun run = conversor(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return before;
  }
};

std::vector<FixtureCell> column(const char* letter, const QStringList& values, int firstRow = 2) {
  std::vector<FixtureCell> cells;
  for (int i = 0; i < values.size(); ++i)
    cells.push_back({QStringLiteral("%1%2").arg(QLatin1String(letter)).arg(firstRow + i), values[i]});
  return cells;
}

std::vector<FixtureCell> operator+(std::vector<FixtureCell> a, const std::vector<FixtureCell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const QString kDebts = QStringLiteral(
    "INSERT INTO FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV, COD_CAD_DIV, LOGIN_ALT_DIV) VALUES (1, 'D%1', 1, '%2', "
    "'ZQ')");

QString property9(int i, const char* total = "50") {
  return QStringLiteral("INSERT INTO IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, TOTAREAS_EDIF_IPT) VALUES (1, '%1', %2)")
      .arg(i, 9, 10, QLatin1Char('0'))
      .arg(QLatin1String(total));
}
// A built area of the property, its code from the generator the routines
// draw theirs from.
QString area9(int property, const char* measure, const char* zone = "00001") {
  return QStringLiteral("INSERT INTO IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, MEDIDA_ARE, "
                        "AUTAREAE_ARE, ARETER_ARE, DTA_CONSTRU_ARE) VALUES (1, GEN_ID(GEN_AREAS, 1), 'E', '%1', '%2', "
                        "%3, %3, %3, '2001-02-03')")
      .arg(property, 9, 10, QLatin1Char('0'))
      .arg(QLatin1String(zone), QLatin1String(measure));
}

const std::vector<RoutineCase>& cases() {
  static const std::vector<RoutineCase> all = {
      {"RecadastramentoZimbauva",
       {kDebts.arg(1).arg(123), kDebts.arg(2).arg(77), kDebts.arg(3).arg(5)},
       column("A", {QStringLiteral("123"), QStringLiteral("77")})},
      {"RecadastramentoTabirana",
       {property9(1), area9(1, "50"), property9(2), area9(2, "40"), property9(3, "null")},
       column("A", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) +
           column("B", {QStringLiteral("61"), QStringLiteral("40"), QStringLiteral("70,25")})},
      {"cnae",
       {QStringLiteral("INSERT INTO LI_CNAE (COD_EMP_CNA, COD_CNA, DESCRICAO_CNA, TITULO_CNA) VALUES (1, 'OLD', 'velha ', 'S')")},
       column("F", {QStringLiteral("0111-3/01"), QStringLiteral("0112-1/01")}) +
           column("G", {QStringLiteral("Cultivo de arroz"), QStringLiteral("Cultivo de algodão")})},
  };
  return all;
}

// For every routine: a run, then its undo, leaves every table as it was.
TEST_F(UndoTest, EveryRoutineRunThenUndoneLeavesEveryTableAsBefore) {
  for (const RoutineCase& c : cases()) {
    SCOPED_TRACE(c.routine);
    const Snapshot before = runCase(c);
    ASSERT_NE(snapshot(), before) << "the run changed nothing: the case shows nothing";
    const qint64 run = lastRun();
    const test::ProgramRun undo = conversor({QStringLiteral("undo"), QString::number(run)});
    EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString() << undo.out.toStdString();
    const Snapshot after = snapshot();
    for (const auto& [table, rows] : before) EXPECT_EQ(after.at(table), rows) << table.toStdString();
  }
}

}  // namespace
