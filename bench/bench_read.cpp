// Reads every cell of each workbook given through Workbook, as a routine
// would (open, then the text of each cell by row and column), and prints one
// line per file:
//
//   READER<TAB>FILE<TAB>CELLS<TAB>BEST_SECONDS<TAB>MEDIAN_SECONDS<TAB>FIRST_SECONDS<TAB>TEXT_CHARACTERS
//
//   bench_read REPEATS FILE...
//
// The count of text characters lets the caller check that the formats of one
// workbook read alike.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "workbook/Workbook.h"

namespace {

struct Pass {
  long long cells = 0;
  long long characters = 0;
  double seconds = 0;
};

Pass readAll(const QString& path) {
  QElapsedTimer timer;
  timer.start();
  Pass pass;
  const conversor::Workbook workbook(path);
  const conversor::Sheet& sheet = workbook.sheet();
  for (int row = 1; row <= sheet.lastRow(); ++row) {
    const int columns = sheet.columnCount(row);
    for (int column = 0; column < columns; ++column) {
      try {
        pass.characters += workbook.text(row, column).size();
      } catch (const conversor::CellValueError&) {
      }
      ++pass.cells;
    }
  }
  pass.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  return pass;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_read REPEATS FILE...\n");
    return 2;
  }
  const int repeats = std::max(1, std::atoi(argv[1]));
  for (int i = 2; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    std::vector<double> times;
    Pass pass;
    try {
      for (int k = 0; k < repeats; ++k) {
        pass = readAll(path);
        times.push_back(pass.seconds);
      }
    } catch (const conversor::Error& e) {
      std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
      return 1;
    }
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("conversor Workbook\t%s\t%lld\t%.6f\t%.6f\t%.6f\t%lld\n",
                QFileInfo(path).fileName().toLocal8Bit().constData(), pass.cells, times.front(), times[times.size() / 2],
                first, pass.characters);
    std::fflush(stdout);
  }
  return 0;
}
