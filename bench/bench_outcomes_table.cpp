// The window's table of outcomes with 100,000 rows: how long it takes to
// fill and show them, to sort them, to filter and search them, and how much
// memory it holds for them.
//
//   bench_outcomes_table [ROWS]     (default 100000; offscreen platform)
//
// Memory is the process's resident size, read from /proc/self/statm:
// before the report is made (the table empty on screen), after the report
// is made, and after the table shows it. The filter and the search each
// hide most rows and then show them all again; each figure is the slower
// of the two steps. Prints:
//   ROWS<TAB>FILL_SECONDS<TAB>SORT_SECONDS<TAB>FILTER_SECONDS<TAB>SEARCH_SECONDS<TAB>REPORT_MIB<TAB>TABLE_MIB

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/OutcomesView.h"

using namespace conversor;

namespace {

double residentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Rows as a survey's run gives them: a key of nine digits, and a detail of
// the length the routines write.
void fill(OutcomeReport& report, int rows) {
  for (int i = 0; i < rows; ++i) {
    const auto outcome = i % 10 == 0 ? Outcome::Failed : static_cast<Outcome>(i % 4);
    report.add({.row = i + 2,
                .key = QStringLiteral("%1").arg(i + 1, 9, 10, QLatin1Char('0')),
                .outcome = outcome,
                .detail = outcome == Outcome::Failed
                              ? QStringLiteral("B%1: 'abc' is not a valid floating point value").arg(i + 2)
                              : QStringLiteral("área %1,25 → %2,50").arg(40 + i % 90).arg(41 + i % 90)});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

  app::OutcomesView view;
  view.resize(900, 500);
  view.show();
  QApplication::processEvents();
  const double empty = residentMiB();

  OutcomeReport report;
  fill(report, rows);
  const double withReport = residentMiB();

  QElapsedTimer clock;
  clock.start();
  view.showReport(&report);
  QApplication::processEvents();  // laid out and painted
  const double fillSeconds = double(clock.nsecsElapsed()) / 1e9;
  const double withTable = residentMiB();

  // Each step laid out and painted before the clock stops.
  auto seconds = [&clock](const auto& step) {
    clock.restart();
    step();
    QApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e9;
  };
  auto* table = view.findChild<QTableView*>(QStringLiteral("TabelaResultados"));
  const double sortSeconds = seconds([table] { table->sortByColumn(1, Qt::DescendingOrder); });

  // One outcome (some one row in four), then all again.
  auto* outcomeBox = view.findChild<QComboBox*>(QStringLiteral("FiltroResultado"));
  const double filterSeconds = std::max(seconds([&view] { view.showOnly(Outcome::Updated); }),
                                        seconds([outcomeBox] { outcomeBox->setCurrentIndex(0); }));
  // The failed rows' detail only (one row in ten), then all again.
  auto* searchBox = view.findChild<QLineEdit*>(QStringLiteral("BuscaResultado"));
  const double searchSeconds = std::max(seconds([searchBox] { searchBox->setText(QStringLiteral("abc")); }),
                                        seconds([searchBox] { searchBox->clear(); }));

  std::printf("%d\t%.3f\t%.3f\t%.3f\t%.3f\t%.1f\t%.1f\n", rows, fillSeconds, sortSeconds, filterSeconds, searchSeconds,
              withReport - empty, withTable - empty);
  return 0;
}
