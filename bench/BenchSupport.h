#pragma once

// What the database benchmarks share: an embedded database by its path, a
// front end that shows nothing, and wall-clock and processor time.

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "db/Database.h"
#include "routines/Routine.h"
#include "routines/UndoJournal.h"
#include "util/Error.h"

namespace conversor::bench {

// BENCH_SERVER in the environment, a server's prefix such as
// "127.0.0.1/3062:", reaches the file through that server instead (user
// ZETUSR, the password in FB_TEST_PASSWORD, default "test").
inline db::ConnectionSettings settingsFor(const QString& path) {
  db::ConnectionSettings settings;
  settings.database = path;
  if (const QString server = qEnvironmentVariable("BENCH_SERVER"); !server.isEmpty()) {
    settings.database = server + QFileInfo(path).absoluteFilePath();
    settings.password = qEnvironmentVariable("FB_TEST_PASSWORD", QStringLiteral("test"));
  }
  return settings;
}

// Shows nothing and never waits; counts its list lines, as a routine that
// reports the count of a list expects.
class Silent : public FrontEnd {
 public:
  void setLabel(Label, const QString&) override {}
  void addListLine(const QString&) override { ++lines_; }
  int listLineCount() const override { return lines_; }
  void showMessage(const QString&) override {}

 private:
  int lines_ = 0;
};

inline double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall-clock and processor seconds.
using Timing = std::pair<double, double>;

// Wall-clock and processor time from its start.
class Stopwatch {
 public:
  Stopwatch() : cpu_(processorSeconds()) { wall_.start(); }
  Timing elapsed() const { return {static_cast<double>(wall_.nsecsElapsed()) / 1e9, processorSeconds() - cpu_}; }

 private:
  QElapsedTimer wall_;
  double cpu_;
};

// The journal of what a run replaces, made before a pass (not timed) and
// kept under run 1 while it lives.
struct PassJournal {
  explicit PassJournal(db::Connection& db) {
    UndoJournal journal(db);
    journal.create();
    journal.recordRun(1, true, 0);
    session.emplace(db, 1);
  }
  // On stderr: how many records the journal holds, in how many rows, and
  // the bytes of their texts, per row of `rows`.
  static void tell(db::Connection& db, const char* what, qint64 rows) {
    db::Statement& size = db.statement(QStringLiteral(
        "SELECT COUNT(*) AS N, COALESCE(SUM(REGISTROS), 0) AS R, COALESCE(SUM(OCTET_LENGTH(TEXTO)), 0) AS BYTES FROM CONVERSOR_DIARIO"));
    size.openSingleRow();
    const qint64 journalRows = size.integer(u"N");
    const qint64 records = size.integer(u"R");
    const qint64 bytes = size.integer(u"BYTES");
    std::fprintf(stderr, "%s journal: %lld records in %lld rows, %lld bytes of text; per row %.2f records, %.0f bytes\n",
                 what, static_cast<long long>(records), static_cast<long long>(journalRows),
                 static_cast<long long>(bytes), rows > 0 ? double(records) / double(rows) : 0.0,
                 rows > 0 ? double(bytes) / double(rows) : 0.0);
  }
  std::optional<JournalSession> session;
};

// One run of the routine through the run frame on the database at `path`,
// timed from its first statement to its end; `count` gets the run's count.
// With `journaled`, the run keeps the journal of what it replaces, as a
// logged run does, and its size is told on stderr.
inline Timing runPass(const QString& path, const Routine& routine, const QString& workbook, int& count,
                      const RunOptions& options = {}, bool journaled = false, qint64 rows = 0) {
  db::Connection db(settingsFor(path));
  db.attach();
  std::optional<PassJournal> journal;
  if (journaled) journal.emplace(db);
  Silent ui;
  // How the rows travelled (through a server, in windows), on stderr: a
  // window that fell back is a slower path the figures would hide.
  OutcomeReport report(OutcomeReport::Rows::LastOnly);
  RunOptions reported = options;
  if (reported.report == nullptr) reported.report = &report;
  const Stopwatch timer;
  count = runRoutine(routine, workbook, db, ui, reported);
  const Timing elapsed = timer.elapsed();
  if (journal) PassJournal::tell(db, std::string(routine.name).c_str(), rows);
  journal.reset();
  db.detach();
  if (const QString windows = reported.report->summary().windowsText(QLocale::c()); !windows.isEmpty())
    std::fprintf(stderr, "%.*s: %s\n", int(routine.name.size()), routine.name.data(), windows.toUtf8().constData());
  return elapsed;
}

inline Timing runPass(const QString& path, const Routine& routine, const QString& workbook) {
  int count = 0;
  return runPass(path, routine, workbook, count);
}

// A benchmark's end by an error: its message on stderr, after the
// program's name; the exit status 1.
inline int failed(const char* program, const std::exception& e) {
  const auto* own = dynamic_cast<const Error*>(&e);
  std::fprintf(stderr, "%s: %s\n", program, own != nullptr ? own->message().toLocal8Bit().constData() : e.what());
  return 1;
}

}  // namespace conversor::bench
