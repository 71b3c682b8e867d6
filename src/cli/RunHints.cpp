#include "cli/RunHints.h"

#include <optional>

#include "cli/Console.h"
#include "routines/Routine.h"
#include "routines/RunLog.h"

namespace conversor::cli {

namespace {

QString resumeHint(const QString& name, const QString& workbook) {
  return Cli::tr("Go on with: conversor run %1 \"%2\" --resume (and the same database options)").arg(name, workbook);
}

// A routine without a workbook reads none: naming the settings' one would
// send the operator looking for a file that plays no part.
QString resumeHint(const Routine& routine, const QString& workbook) {
  if (!routine.readsWorkbook())
    return Cli::tr("Go on with: conversor run %1 --resume (and the same database options)").arg(latin1(routine.name));
  return resumeHint(latin1(routine.name), workbook);
}

// After an error in a row: the way to go on from that row once it is fixed.
// A run in one transaction kept nothing, and a query's items are numbered
// afresh: those start again.
QString goingOnHint(const Routine& routine, const QString& workbook, const RunError& error) {
  if (error.row() <= 0 || !goesOnFromRow(routine)) return {};
  return Cli::tr("Rows before %1 are committed. Once row %1 is fixed, go on from it with: conversor run %2 "
                 "\"%3\" --from-row %1 (and the same database options)")
      .arg(error.row())
      .arg(latin1(routine.name), workbook);
}

// What the run log, read afresh, says of how far the commits went.
QString lastCommittedHint(const QString& name, const QString& workbook, const db::ConnectionSettings& settings) {
  try {
    db::Connection connection(settings);
    RunLog log(connection);
    const std::optional<RunRecord> run =
        log.exists() ? log.lastRunOn(name, workbook, workbookHash(workbook)) : std::nullopt;
    if (!run) throw Error(Cli::tr("the run log holds no run of %1 on %2").arg(name, workbook));
    return run->lastRowCommitted > 0 ? Cli::tr("The run log holds row %1 as the last committed (run %2).")
                                           .arg(run->lastRowCommitted)
                                           .arg(run->id)
                                     : Cli::tr("The run log holds no row of run %1 as committed.").arg(run->id);
  } catch (const std::exception& e) {
    const auto* own = dynamic_cast<const Error*>(&e);
    return Cli::tr("Which rows are committed cannot be known now: the run log cannot be read (%1).")
        .arg(own != nullptr ? own->message() : QString::fromLocal8Bit(e.what()));
  }
}

// After an error that was not the failing row's own (a failed commit, a
// lost connection): the rows before it may not be committed, so no row is
// offered to go on from.
QStringList lostRunHint(const RunError& error, const HintContext& context) {
  const QString name = latin1(context.routine.name);
  QStringList lines;
  lines << (error.connectionLost()
                ? Cli::tr("The connection to the server was lost at row %1: the rows before it are not all "
                          "committed.")
                : Cli::tr("The run ended at row %1 by an error that is not the row's own: the rows before it are "
                          "not all committed."))
                 .arg(error.row());
  if (!context.useLog) {
    lines << Cli::tr("Which rows are committed cannot be known: the run log is off. Check the database before "
                     "running again.");
    return lines;
  }
  lines << lastCommittedHint(name, context.workbook, context.connection);
  lines << resumeHint(name, context.workbook);
  return lines;
}

}  // namespace

QStringList hintsAfter(const RunError& error, const HintContext& context) {
  const Routine& routine = context.routine;
  QStringList hint;
  if (context.stopped) {
    if (context.useLog) hint << resumeHint(routine, context.workbook);
  } else if (error.row() > 0 && routine.readsWorkbook() && routine.transactions == Transactions::Grouped &&
             !error.rowsBeforeKept()) {
    hint << lostRunHint(error, context);
  } else {
    hint << goingOnHint(routine, context.workbook, error);
  }
  hint.removeAll(QString());
  return hint;
}

}  // namespace conversor::cli
