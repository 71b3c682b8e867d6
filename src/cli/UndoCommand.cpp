// conversor undo: takes a run back from its journal.

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "routines/RunLog.h"
#include "routines/Undo.h"

namespace conversor::cli {

// The arguments are checked in full before the settings are read and the database is opened.
// undoRun then does the work, and the rest only tells its report: conflicts first, else the
// actions.
int commandUndo(const QStringList& args) {
  DatabaseOptions databaseOptions;
  bool dryRun = false;
  QStringList positional;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (databaseOptions.take(args, i)) continue;
    if (a == u"--dry-run") dryRun = true;
    else if (a.startsWith(u"--")) throw UsageError(Cli::tr("Unknown option %1").arg(a));
    else positional << a;
  }
  bool isNumber = false;
  // With no number or several, isNumber stays false. "12a" fails the conversion. "-5" passes the
  // option test above, which looks for two dashes, and is refused here as not positive.
  const qint64 run = positional.size() == 1 ? positional[0].toLongLong(&isNumber) : 0;
  if (!isNumber || run <= 0) throw UsageError(Cli::tr("undo takes the number of one run (conversor runs lists them)"));
  const Settings settings = databaseOptions.settings();
  db::Connection connection(settings.connection);
  UndoReport report;
  try {
    // Progress goes to stderr, so stdout holds only the conflicts or the actions.
    report = undoRun(connection, run, dryRun, [](int done, int total) {
      writeErr(Cli::tr("undoing: %1 of %2 records").arg(done).arg(total));
    });
  } catch (const RunRefused& e) {
    writeErr(e.message());
    return kExitFailed;
  }
  QStringList runs;
  for (const qint64 part : report.runs) runs << QString::number(part);
  // Tested before dryRun: a dry run that meets conflicts lists them and fails as well.
  if (!report.conflicts.empty()) {
    for (const UndoConflict& c : report.conflicts) {
      // A conflict without a column is told by table and key alone. The values go in by one call,
      // so a "%1" inside a value is not taken for a place to fill.
      if (c.column.isEmpty())
        writeOut(Cli::tr("conflict: %1 [%2]: the run left %3, now %4").arg(c.table, c.key, c.runValue, c.nowValue));
      else
        writeOut(Cli::tr("conflict: %1 [%2] %3: the run left %4, now %5")
                     .arg(c.table, c.key, c.column, c.runValue, c.nowValue));
    }
    writeErr(Cli::tr("Run %1 was not undone: %2 record(s) changed since it wrote them; nothing was changed")
                 .arg(runs.join(QStringLiteral(", ")))
                 .arg(report.conflicts.size()));
    return kExitFailed;
  }
  for (const QString& action : report.actions) writeOut(action);
  if (dryRun) {
    writeErr(Cli::tr("Undoing run %1 would change %2 record(s); nothing was changed (--dry-run)")
                 .arg(runs.join(QStringLiteral(", ")))
                 .arg(report.actions.size()));
  } else {
    // The undo has a run number of its own, apart from those it took back.
    writeErr(Cli::tr("Run %1 undone: %2 record(s) taken back, recorded as run %3")
                 .arg(runs.join(QStringLiteral(", ")))
                 .arg(report.actions.size())
                 .arg(report.undoRun));
  }
  return kExitOk;
}

}  // namespace conversor::cli
