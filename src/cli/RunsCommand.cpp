// conversor runs, list and init-db: what the run log holds, the routines,
// and a trial database.

#include <QDate>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "db/Catalogue.h"
#include "routines/Routine.h"
#include "routines/RunLog.h"
#include "routines/UndoJournal.h"

namespace conversor::cli {

namespace {

// The error text a run left may span several lines, and the listing gives it one. A CR LF pair
// comes out as the four characters \r\n. Backslashes already in the text are not doubled, so the
// result is for reading and cannot be turned back. The parameter is a copy: the caller's string
// keeps its line breaks.
QString escapeLineBreaks(QString text) {
  return text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

// Rows: the row the run started at, then the last row it committed.
QString rowsText(const RunRecord& run) {
  // A first row of 0 stands for a run without a row range, and the column stays blank.
  if (run.firstRow == 0) return {};
  // Nothing committed since the start leaves the range open: first row 5 with last committed 0
  // gives "5-", while 5 with 12 gives "5-12" and 5 with 5 gives "5-5".
  if (run.lastRowCommitted < run.firstRow) return QStringLiteral("%1-").arg(run.firstRow);
  return QStringLiteral("%1-%2").arg(run.firstRow).arg(run.lastRowCommitted);
}

// The widths here and in writeRun must stay equal, or the headings no longer stand over their
// columns. A negative width pads on the right, a positive one on the left, so only the ID is
// right-aligned. The last column has no width because nothing follows it.
void writeRunsHeading() {
  // UNDO: whether the run can be undone, and its journal's records.
  writeOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9")
               .arg(Cli::tr("ID"), 5)
               .arg(Cli::tr("ROUTINE"), -24)
               .arg(Cli::tr("STARTED"), -19)
               .arg(Cli::tr("ENDED"), -19)
               .arg(Cli::tr("STATE"), -12)
               .arg(Cli::tr("UNDO"), -12)
               .arg(Cli::tr("ROWS"), -11)
               .arg(Cli::tr("USER@HOST"), -20)
               .arg(Cli::tr("WORKBOOK")));
}

// Whether the run can be undone, and how many records its journal holds;
// empty for a database without a journal.
QString undoText(const std::optional<UndoJournal::RunJournalState>& journal) {
  // No value comes from commandRuns when the database has no journal at all; that is kept apart
  // from the "no" of a run whose state is none of the three below.
  if (!journal) return {};
  if (journal->state == QLatin1String(kJournalKept)) return Cli::tr("yes, %1").arg(journal->records);
  if (journal->state == QLatin1String(kJournalUndone)) return Cli::tr("undone: %1").arg(journal->undoneBy);
  if (journal->state == QLatin1String(kJournalForgotten)) return Cli::tr("no, dropped");
  return Cli::tr("no");
}

// One line of columns, then up to two more for the error and the counts. A width is a minimum: a
// longer value is not cut and pushes the rest of its line to the right.
void writeRun(const RunRecord& run, const std::optional<UndoJournal::RunJournalState>& journal) {
  writeOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9")
               .arg(run.id, 5)
               .arg(run.routine, -24)
               .arg(run.started, -19)
               .arg(run.ended, -19)
               .arg(run.state, -12)
               .arg(undoText(journal), -12)
               .arg(rowsText(run), -11)
               .arg(run.user + u'@' + run.host, -20)
               .arg(run.workbook));
  // The seven spaces are the ID's width of 5 and the gap of 2, so the line starts under the
  // ROUTINE column.
  if (!run.error.isEmpty()) writeOut(Cli::tr("       error: %1").arg(escapeLineBreaks(run.error)));
  if (!run.counts.isEmpty()) writeOut(Cli::tr("       counts: %1").arg(run.counts));
}

}  // namespace

int commandRuns(const QStringList& args) {
  DatabaseOptions databaseOptions;
  QString routineName;
  int limit = 20;
  QString forgetBefore;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (databaseOptions.take(args, i)) continue;
    if (a == u"--routine") routineName = takeValue(args, i);
    else if (a == u"--limit") limit = positiveNumber(args, i);
    else if (a == u"--forget-before") {
      forgetBefore = takeValue(args, i);
      // An impossible day such as 2023-02-30 is refused, and so is an empty value; an empty
      // forgetBefore further down therefore means that the option was not given.
      if (!QDate::fromString(forgetBefore, Qt::ISODate).isValid())
        throw UsageError(Cli::tr("--forget-before takes a date as YYYY-MM-DD"));
    }
    else throw UsageError(Cli::tr("Unknown option %1").arg(a));
  }
  // The log is searched by the routine's own name as its entry holds it, not by the text typed.
  // This comes before the connection is opened.
  if (!routineName.isEmpty()) routineName = latin1(routineNamed(routineName).name);
  const Settings settings = databaseOptions.settings();
  db::Connection connection(settings.connection);
  RunLog log(connection);
  // A database without a log is no failure: it gets a message and the exit status of success, also
  // under --forget-before.
  if (!log.exists()) {
    writeOut(Cli::tr("This database has no run log yet."));
    return kExitOk;
  }
  UndoJournal journal(connection);
  const bool journaled = journal.exists();
  // Dropping journals replaces the listing: this branch returns before any run is read.
  if (!forgetBefore.isEmpty()) {
    if (!journaled) {
      writeOut(Cli::tr("This database keeps no journal of its runs."));
      return kExitOk;
    }
    // The drop itself happens inside this message, as the argument that yields the count; without
    // the message nothing would be dropped.
    writeOut(Cli::tr("Dropped %1 journal record(s) of the runs started before %2: they can no longer be undone.")
                 .arg(journal.forgetBefore(forgetBefore))
                 .arg(forgetBefore));
    return kExitOk;
  }
  const std::vector<RunRecord> runs = log.recent(routineName, limit);
  writeRunsHeading();
  // The journal is asked once for each listed run, and only where it exists.
  for (const RunRecord& run : runs)
    writeRun(run, journaled ? std::optional(journal.state(run.id)) : std::nullopt);
  return kExitOk;
}

int commandList() {
  for (const Routine& r : allRoutines()) {
    // The description is given with its length, so it need not end in a zero byte.
    const QString description = QString::fromUtf8(r.description.data(), static_cast<qsizetype>(r.description.size()));
    // The name is padded to 28 characters for the eye, and the tab after it marks where the
    // description starts.
    writeOut(QStringLiteral("%1\t%2").arg(latin1(r.name).leftJustified(28), description));
  }
  return kExitOk;
}

int commandInitDb(const QStringList& args) {
  if (args.size() != 1) throw UsageError(Cli::tr("init-db takes one database file"));
  // An option is never a file to make: "init-db --help" made a database
  // named --help.
  if (args[0].startsWith(u'-')) throw UsageError(Cli::tr("Unknown option %1").arg(args[0]));
  // Reached only with exactly one argument that does not start with a dash.
  db::createCatalogueDatabase(args[0]);
  writeErr(Cli::tr("Made %1. Its indexes were made on empty tables, where the engine computes no statistics: once "
                   "the tables are filled, recompute them (SET STATISTICS INDEX name; for each index, or conversor "
                   "run --recompute-statistics).")
               .arg(args[0]));
  return kExitOk;
}

}  // namespace conversor::cli
