// The command line: runs a routine on a workbook and a database, lists the
// routines and the runs, creates a trial database, and shows the texts a
// routine would read from a workbook. This file only wires the commands.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "util/BuildInfo.h"
#include "util/Translation.h"
#include "workbook/FileName.h"

using namespace conversor;
using namespace conversor::cli;

namespace {

// QT_TRANSLATE_NOOP only marks the text for the translators and leaves it as it is; the
// translation is looked up when main passes it to Cli::tr. The whole text is one entry, so a
// change to any character here parts it from its translation until that is updated too, and the
// English is shown. The text ends in a line break because fputs adds none. The options named here
// are parsed in the commands themselves, so a new or changed option has to be written in both
// places.
const char kUsage[] = QT_TRANSLATE_NOOP("Cli",
    "Usage:\n"
    "  conversor run [ROUTINE [WORKBOOK]] [--database DSN] [--user NAME] [--role NAME]\n"
    "                [--charset NAME] [--config FILE] [--dry-run] [--report FILE]\n"
    "                [--resume] [--from-row N] [--last-row N] [--no-run-log] [--no-journal]\n"
    "                [--max-errors N] [--failed-rows FILE.xlsx] [--recompute-statistics]\n"
    "  conversor runs [--routine NAME] [--limit N] [--forget-before YYYY-MM-DD] [--database DSN]\n"
    "                 [--user NAME] [--config FILE]\n"
    "  conversor undo RUN [--dry-run] [--database DSN] [--user NAME] [--config FILE]\n"
    "  conversor list\n"
    "  conversor init-db FILE\n"
    "  conversor cells WORKBOOK [RANGE]\n"
    "  conversor --help | --version\n"
    "\n"
    "run      runs a conversion routine on a workbook against the target database;\n"
    "         with no routine, the build's routine and workbook of the settings.\n"
    "         The database is a file path (embedded engine) or host[/port]:path.\n"
    "         The password comes from the settings or CONVERSOR_PASSWORD, never\n"
    "         from the command line.\n"
    "         --dry-run     does everything a real run does (the same statements,\n"
    "                       texts and exit status) in one transaction that is\n"
    "                       rolled back at its end, whatever happens: the\n"
    "                       database is left as it was. Generator values that\n"
    "                       the run drew are not given back (the engine never\n"
    "                       returns them): later codes skip them.\n"
    "                       A row that fails is undone, listed on stdout with\n"
    "                       the text a real run would stop with, reported\n"
    "                       failed, and the dry run goes on with the next row:\n"
    "                       one pass shows every failing row. Later rows see\n"
    "                       the database without the failed rows' writes, as\n"
    "                       if those rows were left out, so where a row depends\n"
    "                       on an earlier row of the same property a real run\n"
    "                       can differ. The exit status is 1 when a row failed.\n"
    "                       A real run stops at the first failing row.\n"
    "         --max-errors N  a dry run stops after N failed rows (default\n"
    "                       1000; 0: no limit).\n"
    "         --failed-rows FILE.xlsx  the workbook rows that failed or were\n"
    "                       refused, every cell as read in its own column,\n"
    "                       under the workbook's heading rows, with their reason\n"
    "                       in one more column, \"Motivo\". Fixed, it can be run\n"
    "                       as the workbook (see the README for the routines\n"
    "                       whose rows do not depend on their place). Written\n"
    "                       however the run ends.\n"
    "         --report FILE one line per row (per item for the routines without\n"
    "                       a workbook): the row, its key, the outcome (updated,\n"
    "                       created, counted, not found, skipped, refused,\n"
    "                       failed, unchanged) and a detail. The format follows\n"
    "                       the name: .csv (UTF-8, ';' between fields), .xlsx or\n"
    "                       .jsonl. Written however the run ends; it may not\n"
    "                       name the workbook, the database or the settings.\n"
    "         After every run one line on stderr sums the rows up by outcome;\n"
    "         on a terminal, stderr also shows the progress with the time left.\n"
    "         stdout holds only the routine's own messages and list lines.\n"
    "         Every run is recorded in the database's run log (made on the first\n"
    "         run); one run of a routine at a time. --resume goes on after the last\n"
    "         row committed by the last run of the routine on the same workbook\n"
    "         that did not finish; --from-row N starts at row N; --no-run-log (or\n"
    "         RunLog=0 in the settings) keeps the database free of the log.\n"
    "         Before the first row, the run says which indexes it reads by have\n"
    "         statistics that no longer fit their tables (the engine may then read\n"
    "         a whole table for every row), with the statements that recompute\n"
    "         them; --recompute-statistics (or RecomputeStatistics=1 in the\n"
    "         settings) recomputes them first, where the user may.\n"
    "         Beside the log, a journal keeps what each run replaced, so that\n"
    "         the run can be undone (conversor undo); --no-journal (or Journal=0\n"
    "         in the settings) runs without one, and the run cannot be undone.\n"
    "         Each routine reads its workbook up to a row of its own; the rows\n"
    "         past it are counted and said, and --last-row N reads up to row N.\n"
    "runs     lists the recent runs of the run log, newest first, and whether each\n"
    "         can be undone. --forget-before DATE drops the journals of the runs\n"
    "         started before DATE: they can no longer be undone.\n"
    "undo     takes run RUN back, in one transaction: deletes what it inserted,\n"
    "         restores what it updated, inserts again what it deleted (both parts\n"
    "         of a resumed run). A record changed since the run wrote it is a\n"
    "         conflict: each is listed and nothing is changed. Generator values\n"
    "         are not given back. --dry-run lists what the undo would do.\n"
    "list     lists the routines.\n"
    "init-db  creates a database holding every table and generator the routines use.\n"
    "         Its indexes are made on empty tables, where the engine computes no\n"
    "         statistics: once the tables are filled, recompute them (SET STATISTICS\n"
    "         INDEX name; for each index, or conversor run --recompute-statistics).\n"
    "cells    prints the text of every non-empty cell of the first sheet (or RANGE,\n"
    "         such as A1:K20): address, a tab, the text.\n"
    "\n"
    "Settings: --config FILE, else $CONVERSOR_CONFIG, else ./conversor.ini, else\n"
    "~/.config/conversor/conversor.ini, else conversor.ini beside the program.\n"
    "CONVERSOR_DATABASE overrides the database. conversor.example.ini holds the\n"
    "shipped settings (/usr/share/doc/conversor/ once installed).\n");

}  // namespace

// Help and version are answered first, without a command. All else goes to one command function,
// which returns the exit status or throws. The handlers at the end turn what was thrown into a
// message on stderr and a status, so a command needs to catch only what it answers in its own way,
// as commandUndo does with a refused run.
int main(int argc, char** argv) {
  // Qt installs translators on the application object, so it has to exist before the next call.
  QCoreApplication app(argc, argv);
  // Comes before the first Cli::tr, since a text looked up earlier would stay in English.
  installTranslation();
  // Qt turns the bytes of a file name that is not UTF-8 into U+FFFD, and the
  // file could no longer be found: every argument keeps its bytes.
  QStringList args;
  // Starts at 1 to leave out the program's name, and reads argv itself rather than the
  // application's own list of arguments, which Qt has already decoded.
  for (int i = 1; i < argc; ++i) args << fileNameFromLocal(QByteArray(argv[i]));
  // The empty list is tested first, so args[0] is read only when there is one. Only the first word
  // counts here: in "conversor run --help" the first word is "run", and the option goes to
  // commandRun.
  if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h" || args[0] == u"help") {
    // The bytes are kept in a variable because constData points into them and fputs reads them on
    // the next line.
    const QByteArray usage = Cli::tr(kUsage).toUtf8();
    // Help that was asked for is the program's output and goes to stdout, where it can be piped. A
    // call without arguments is a mistake: the same text goes to stderr, with the status of a
    // usage error.
    std::fputs(usage.constData(), args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? kExitUsage : kExitOk;
  }
  // Answered before the try block, without settings or a database.
  if (args[0] == u"--version") {
    writeOut(QStringLiteral("conversor %1 (commit %2)")
                 .arg(QLatin1StringView(buildVersion()), QLatin1StringView(buildCommit())));
    return kExitOk;
  }
  // Takes the command's name off the list, so each command counts its own arguments from 0: "undo
  // 12 --dry-run" leaves "12" and "--dry-run" for commandUndo. The list cannot be empty here, as
  // that case has returned above.
  const QString command = args.takeFirst();
  try {
    // The names are compared exactly, capitals included: "Run" is an unknown command. A new
    // command needs a line here and its place in the usage text.
    if (command == u"run") return commandRun(args);
    if (command == u"runs") return commandRuns(args);
    if (command == u"undo") return commandUndo(args);
    if (command == u"list") return commandList();
    if (command == u"init-db") return commandInitDb(args);
    if (command == u"cells") return commandCells(args);
    // Thrown inside the try block, so an unknown command ends in the handler just below, like a
    // wrong option: its message, the pointer to --help and the usage status.
    throw UsageError(Cli::tr("Unknown command %1").arg(command));
  } catch (const UsageError& e) {
    // Handlers are tried from the top and the first that fits is taken, so the more particular
    // errors have to stand before the general ones. Moved to the top, the std::exception handler
    // would take an Error too, and a set-up error of run would lose its usage status.
    writeErr(e.message());
    writeErr(Cli::tr("Try 'conversor --help'."));
    return kExitUsage;
  } catch (const Error& e) {
    writeErr(e.message());
    // The run's own errors are RunErrors, answered inside commandRun; what
    // reaches here from run is its set-up (the settings file, the database
    // named), the user's to mend like a usage error.
    return command == u"run" ? kExitUsage : kExitFailed;
  } catch (const std::exception& e) {
    // An exception from the standard library carries plain bytes, read here in the local encoding,
    // while the program's own errors hold a QString and need no conversion.
    writeErr(QString::fromLocal8Bit(e.what()));
    return kExitFailed;
  }
}
