// conversor run: the routine, its workbook and its options, the checks that
// keep a run from harming what it reads, the run, and what it writes
// besides the database.

#include <QLocale>
#include <atomic>
#include <csignal>
#include <utility>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/RunHints.h"
#include "config/DatabaseFile.h"
#include "routines/FailedRows.h"
#include "routines/Routine.h"
#include "routines/RunLog.h"

namespace conversor::cli {

namespace {

// The rows a spreadsheet program's sheet holds.
constexpr int kMaxSheetRows = 1048576;

// Ctrl-C (or SIGTERM) during a run stops it cleanly before its next row,
// keeping the rows done. A second one changes nothing: ending the program
// then would throw away the rows the stop is about to commit.
std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) { stopRequested.store(true); }

struct RunArguments {
  DatabaseOptions database;
  RunLogRequest request;
  bool noRunLog = false;
  bool recomputeStatistics = false;
  bool noJournal = false;
  bool dryRun = false;
  int lastRow = 0;
  QString reportPath;
  QString failedRowsPath;
  int maxErrors = RunOptions().maxErrors;
  QStringList positional;  // the routine, the workbook
};

RunArguments parseRunArguments(const QStringList& args) {
  RunArguments run;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (run.database.take(args, i)) continue;
    if (a == u"--dry-run") run.dryRun = true;
    else if (a == u"--report") run.reportPath = takeValue(args, i);
    else if (a == u"--resume") run.request.resume = true;
    else if (a == u"--from-row") run.request.fromRow = positiveNumber(args, i);
    else if (a == u"--last-row") run.lastRow = positiveNumber(args, i);
    else if (a == u"--no-run-log") run.noRunLog = true;
    else if (a == u"--recompute-statistics") run.recomputeStatistics = true;
    else if (a == u"--no-journal") run.noJournal = true;
    else if (a == u"--max-errors") run.maxErrors = countOf(args, i);
    else if (a == u"--failed-rows") run.failedRowsPath = takeValue(args, i);
    else if (a.startsWith(u"--")) throw UsageError(Cli::tr("Unknown option %1").arg(a));
    else run.positional << a;
  }
  if (run.positional.size() > 2) throw UsageError(Cli::tr("run takes at most a routine and a workbook"));
  // Before anything runs: a report that cannot be written must not cost a run.
  if (!run.reportPath.isEmpty() && !OutcomeReport::knownFormat(run.reportPath))
    throw UsageError(Cli::tr("The report %1 needs a name ending in .csv, .xlsx or .jsonl").arg(run.reportPath));
  if (!run.failedRowsPath.isEmpty() && !failedRowsFormat(run.failedRowsPath))
    throw UsageError(Cli::tr("The failed rows %1 need a name ending in .xlsx").arg(run.failedRowsPath));
  return run;
}

// The routine named, else the settings' one, read further than its own
// last row on the operator's word.
Routine chosenRoutine(const RunArguments& run, const Settings& settings) {
  Routine routine = routineNamed(run.positional.value(0, settings.routine));
  if (run.lastRow > 0) {
    if (!routine.readsWorkbook()) throw UsageError(Cli::tr("--last-row is for routines that read a workbook"));
    if (run.lastRow < routine.firstRow || run.lastRow > kMaxSheetRows)
      throw UsageError(Cli::tr("--last-row %1 is outside the rows a workbook can hold (%2 to %3)")
                           .arg(run.lastRow)
                           .arg(routine.firstRow)
                           .arg(kMaxSheetRows));
    routine.lastRow = run.lastRow;
  }
  return routine;
}

void checkOptionsFit(const RunArguments& run, const Routine& routine) {
  if (!run.failedRowsPath.isEmpty() && !routine.readsWorkbook())
    throw UsageError(Cli::tr("--failed-rows is for routines that read a workbook"));
  const int fromRow = run.request.fromRow;
  if (const FromRow fits = checkFromRow(routine, fromRow); fits != FromRow::Fits) {
    throw UsageError(fits == FromRow::OutsideRows
                         ? Cli::tr("--from-row %1 is outside the rows of this routine (%2 to %3)")
                               .arg(fromRow)
                               .arg(routine.firstRow)
                               .arg(routine.lastRow)
                         : Cli::tr("--from-row is for routines that read a workbook"));
  }
}

// Nothing a run reads may be replaced by what it writes, nor one of its
// files by the other; compared as files, so that a link or another
// spelling of the name is found too, and the database however the
// connection string names it.
void refuseReplacingInputs(const RunArguments& run, const Routine& routine, const QString& workbook,
                           const Settings& settings) {
  const QString& report = run.reportPath;
  const QString& failedRows = run.failedRowsPath;
  if (!report.isEmpty() && !failedRows.isEmpty() && sameFile(failedRows, report))
    throw UsageError(Cli::tr("The failed rows %1 would replace %2 of this run (%3): name another file")
                         .arg(failedRows, Cli::tr("the report"), report));
  const std::pair<QString, QString> inputs[] = {
      {routine.readsWorkbook() ? workbook : QString(), Cli::tr("the workbook")},
      {localDatabaseFile(settings.connection.database), Cli::tr("the database")},
      {settings.sourceFile, Cli::tr("the settings file")}};
  for (const auto& [input, what] : inputs) {
    if (input.isEmpty()) continue;
    if (!report.isEmpty() && sameFile(report, input))
      throw UsageError(
          Cli::tr("The report %1 would replace %2 of this run (%3): name another file").arg(report, what, input));
    if (!failedRows.isEmpty() && sameFile(failedRows, input))
      throw UsageError(Cli::tr("The failed rows %1 would replace %2 of this run (%3): name another file")
                           .arg(failedRows, what, input));
  }
}

RunOptions runOptions(const RunArguments& run, const Settings& settings, ConsoleFrontEnd& ui,
                      OutcomeReport& report) {
  RunOptions options;
  options.decimalSeparator = settings.decimalSeparator;
  options.dryRun = run.dryRun;
  options.recomputeStatistics = run.recomputeStatistics || settings.recomputeStatistics;
  options.maxErrors = run.maxErrors;
  options.report = &report;
  options.rowsNotRead = [&ui](int rows, int last) {
    ui.clearProgress();
    writeErr((rows == 1 ? Cli::tr("%1 non-empty row lies past row %2, the last this routine reads: it will not be "
                                  "read (--last-row N reads up to row N)")
                        : Cli::tr("%1 non-empty rows lie past row %2, the last this routine reads: they will not be "
                                  "read (--last-row N reads up to row N)"))
                 .arg(QLocale().toString(rows))
                 .arg(last));
    return true;
  };
  options.notice = [&ui](const QString& text) {
    ui.clearProgress();
    writeErr(text);
  };
  options.stop = &stopRequested;
  return options;
}

// The failed rows and the report, each written however the run ended; a
// file that cannot be written fails the run.
int writeFiles(const RunArguments& run, const FailedRowsSource& failedRowsFrom, OutcomeReport& report, int exitCode) {
  if (!run.failedRowsPath.isEmpty()) {
    try {
      saveFailedRows(failedRowsFrom, report.rows(), run.failedRowsPath);
    } catch (const Error& e) {
      writeErr(e.message());
      exitCode = kExitFailed;
    }
  }
  if (!run.reportPath.isEmpty()) {
    try {
      report.finish();
    } catch (const Error& e) {
      writeErr(e.message());
      exitCode = kExitFailed;
    }
  }
  return exitCode;
}

int execute(const RunArguments& run, const Routine& routine, const QString& workbook, const Settings& settings) {
  db::Connection connection(settings.connection);
  ConsoleFrontEnd ui;
  // Only the failed-rows workbook reads the rows once written: without it
  // only the last is held.
  OutcomeReport report(run.failedRowsPath.isEmpty() ? OutcomeReport::Rows::LastOnly : OutcomeReport::Rows::Kept);
  if (!run.reportPath.isEmpty()) report.writeTo(run.reportPath);
  const RunOptions options = runOptions(run, settings, ui, report);
  RunLogRequest request = run.request;
  request.interrupted = &stopRequested;
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  db::keepAttachmentsOnSignals();
  int exitCode = kExitOk;
  // Taken before the run reads the workbook: its failed rows are copied
  // from the file only while it holds what the run read.
  const FailedRowsSource failedRowsFrom =
      run.failedRowsPath.isEmpty() ? FailedRowsSource{} : failedRowsSource(routine, workbook);
  try {
    runWithLog(routine, workbook, connection, ui, options, request, [&ui](const QString& line) {
      ui.clearProgress();
      writeErr(line);
    });
  } catch (const RunError& e) {
    ui.clearProgress();
    writeErr(e.withPlace());
    // A dry run kept nothing: nothing to go on from.
    if (!run.dryRun)
      for (const QString& line :
           hintsAfter(e, {routine, workbook, request.useLog, stopRequested.load(), settings.connection}))
        writeErr(line);
    exitCode = kExitFailed;
  } catch (const RunRefused& e) {
    // Refused before its first row (another run holds the routine, nothing
    // to resume): no rows, no summary.
    ui.clearProgress();
    writeErr(e.message());
    return kExitFailed;
  }
  ui.clearProgress();
  writeErr(report.summary().text());
  // Through a server: how many windows of rows went whole, and why any ran
  // again row by row.
  if (const QString windows = report.summary().windowsText(); !windows.isEmpty()) writeErr(windows);
  // A dry run that went on past failing rows did not succeed.
  if (report.summary().count(Outcome::Failed) > 0) exitCode = kExitFailed;
  return writeFiles(run, failedRowsFrom, report, exitCode);
}

}  // namespace

int commandRun(const QStringList& args) {
  RunArguments run = parseRunArguments(args);
  const Settings settings = run.database.settings();
  run.request.useLog = settings.runLog && !run.noRunLog;
  run.request.journal = settings.journal && !run.noJournal;
  if (run.request.resume && !run.request.useLog) {
    throw UsageError(Cli::tr("--resume needs the run log, which %1 turns off")
                         .arg(run.noRunLog ? QStringLiteral("--no-run-log") : QStringLiteral("RunLog=0")));
  }
  const Routine routine = chosenRoutine(run, settings);
  const QString workbook = run.positional.value(1, settings.workbook);
  checkOptionsFit(run, routine);
  refuseReplacingInputs(run, routine, workbook, settings);
  return execute(run, routine, workbook, settings);
}

}  // namespace conversor::cli
