// The command line: runs a routine on a workbook and a database, lists the
// routines, creates a trial database, and shows the texts a routine would
// read from a workbook.

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <optional>

#include "config/Settings.h"
#include "db/Catalogue.h"
#include "routines/FailedRows.h"
#include "routines/Routine.h"
#include "util/BuildInfo.h"
#include "util/Translation.h"
#include "routines/RunLog.h"
#include "workbook/FileName.h"
#include "workbook/Workbook.h"

using namespace conversor;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// The rows a spreadsheet program's sheet holds.
constexpr int kMaxSheetRows = 1048576;

// The context of the command line's own texts in the translations.
struct Cli {
  Q_DECLARE_TR_FUNCTIONS(Cli)
};

const char kUsage[] = QT_TRANSLATE_NOOP("Cli",
    "Usage:\n"
    "  conversor run [ROUTINE [WORKBOOK]] [--database DSN] [--user NAME] [--role NAME]\n"
    "                [--charset NAME] [--config FILE] [--dry-run] [--report FILE]\n"
    "                [--resume] [--from-row N] [--last-row N] [--no-run-log]\n"
    "                [--max-errors N] [--failed-rows FILE.xlsx]\n"
    "  conversor runs [--routine NAME] [--limit N] [--database DSN] [--user NAME] [--config FILE]\n"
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
    "         Each routine reads its workbook up to a row of its own; the rows\n"
    "         past it are counted and said, and --last-row N reads up to row N.\n"
    "runs     lists the recent runs of the run log, newest first.\n"
    "list     lists the routines.\n"
    "init-db  creates a database holding every table and generator the routines use.\n"
    "cells    prints the text of every non-empty cell of the first sheet (or RANGE,\n"
    "         such as A1:K20): address, a tab, the text.\n"
    "\n"
    "Settings: --config FILE, else $CONVERSOR_CONFIG, else ./conversor.ini, else\n"
    "~/.config/conversor/conversor.ini, else conversor.ini beside the program.\n"
    "CONVERSOR_DATABASE overrides the database. conversor.example.ini holds the\n"
    "shipped settings (/usr/share/doc/conversor/ once installed).\n");

void writeOut(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void writeErr(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fputc('\n', stderr);
}

class UsageError : public Error {
 public:
  using Error::Error;
};

// 75 -> "1:15", 3725 -> "1:02:05".
QString clockText(qint64 seconds) {
  const qint64 hours = seconds / 3600;
  const QString minutesAndSeconds =
      QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QChar(u'0'));
  if (hours == 0) return minutesAndSeconds;
  return QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds.rightJustified(5, u'0'));
}

// The progress line: a bar, row r of n, percent, rows per second and the
// time left, then the row's key.
QString progressLine(int done, int total, qint64 elapsedMs, const QString& key) {
  const QLocale locale;
  constexpr int kBarWidth = 20;
  const double part = total > 0 ? std::min(1.0, double(done) / double(total)) : 0.0;
  const int filled = int(part * kBarWidth);
  QString line = u'[' + QString(filled, u'#') + QString(kBarWidth - filled, u'.') + QStringLiteral("] ");
  line += total > 0 ? Cli::tr("row %1 of %2").arg(locale.toString(done), locale.toString(total))
                    : Cli::tr("row %1").arg(locale.toString(done));
  if (total > 0) line += QStringLiteral("  %1%").arg(int(part * 100));
  if (elapsedMs > 0 && done > 0) {
    const double perSecond = double(done) * 1000.0 / double(elapsedMs);
    line += QStringLiteral("  ") + Cli::tr("%1 rows/s").arg(locale.toString(qRound64(perSecond)));
    if (total > done) line += QStringLiteral("  ") + Cli::tr("%1 left").arg(clockText(qRound64((total - done) / perSecond)));
  }
  if (!key.isEmpty()) line += QStringLiteral("  ") + key.left(24);
  return line;
}

// Ctrl-C (or SIGTERM) during a run stops it cleanly before its next row,
// keeping the rows done. A second one changes nothing: ending the program
// then would throw away the rows the stop is about to commit.
std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) { stopRequested.store(true); }

// Message boxes and list-box lines go to stdout, one per line, as the window
// would show them; progress goes to stderr, one line redrawn in place, and
// only to a terminal.
class ConsoleFrontEnd : public FrontEnd {
 public:
  ConsoleFrontEnd() : progress_(isatty(STDERR_FILENO) == 1) {
    shown_.start();
    running_.start();
  }
  ~ConsoleFrontEnd() override { clearProgress(); }

  void setLabel(Label label, const QString& text) override {
    if (label == Label::Label5) key_ = text;
  }
  void progress(int done, int total) override {
    if (!progress_) return;
    // Redrawn ten times a second at most, and at the last row.
    if (done != total && shown_.elapsed() < 100) return;
    shown_.restart();
    const QByteArray bytes = ("\r\033[K" + progressLine(done, total, running_.elapsed(), key_)).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    dirty_ = true;
  }
  void addListLine(const QString& line) override {
    clearProgress();
    writeOut(line);
    ++listLines_;
  }
  int listLineCount() const override { return listLines_; }
  void showMessage(const QString& text) override { clearProgress(); writeOut(text); }

  void clearProgress() {
    if (!dirty_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    dirty_ = false;
  }

 private:
  bool progress_;
  bool dirty_ = false;
  int listLines_ = 0;
  QElapsedTimer shown_;
  QElapsedTimer running_;
  QString key_;
};

QString escapeLineBreaks(QString text) {
  return text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

QString takeValue(QStringList& args, int& i) {
  const QString option = args[i];
  if (i + 1 >= args.size()) throw UsageError(Cli::tr("%1 needs a value").arg(option));
  return args[++i];
}

// The options that name the database, shared by run and runs.
struct DatabaseOptions {
  QString config, database, user, role, charset;

  bool take(QStringList& args, int& i) {
    const QString& a = args[i];
    if (a == u"--config") config = takeValue(args, i);
    else if (a == u"--database") database = takeValue(args, i);
    else if (a == u"--user") user = takeValue(args, i);
    else if (a == u"--role") role = takeValue(args, i);
    else if (a == u"--charset") charset = takeValue(args, i);
    else return false;
    return true;
  }

  Settings settings() const {
    Settings settings = Settings::load(config);
    for (const QString& warning : settings.warnings) writeErr(warning);
    if (!database.isEmpty()) settings.connection.database = database;
    if (!user.isEmpty()) settings.connection.user = user;
    if (!role.isEmpty()) settings.connection.role = role;
    if (!charset.isEmpty()) settings.connection.charset = charset;
    Settings::checkCredentials(settings.connection);
    return settings;
  }
};

int positiveNumber(QStringList& args, int& i) {
  const QString option = args[i];
  bool ok = false;
  const int value = takeValue(args, i).toInt(&ok);
  if (!ok || value <= 0) throw UsageError(Cli::tr("%1 takes a positive number").arg(option));
  return value;
}

// A count that may be zero (--max-errors 0: no limit).
int countOf(QStringList& args, int& i) {
  const QString option = args[i];
  bool ok = false;
  const int value = takeValue(args, i).toInt(&ok);
  if (!ok || value < 0) throw UsageError(Cli::tr("%1 takes a number, 0 or more").arg(option));
  return value;
}

// The file of a database the engine opens here: a plain path, or one on
// this machine's own server ("localhost:path", "localhost/3050:path").
QString localDatabaseFile(const QString& database) {
  const qsizetype colon = database.indexOf(u':');
  if (colon < 0) return database;
  const QString host = database.left(colon).section(u'/', 0, 0);
  // "C:/..." is a drive, not a host: that file is on a Windows server.
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"127.0.0.1") return database.mid(colon + 1);
  return {};
}

const Routine& routineNamed(const QString& name) {
  const Routine* routine = findRoutine(name);
  if (routine == nullptr) {
    QStringList known;
    for (const Routine& r : allRoutines()) known << QString::fromLatin1(r.name.data(), static_cast<qsizetype>(r.name.size()));
    throw UsageError(Cli::tr("Unknown routine %1. Known routines: %2").arg(name, known.join(u", ")));
  }
  return *routine;
}

// After an error in a row: the way to go on from that row once it is fixed.
// A run in one transaction kept nothing, and a query's items are numbered
// afresh: those start again.
QString goingOnHint(const Routine& routine, const QString& workbook, const RunError& error) {
  if (error.row() <= 0 || !goesOnFromRow(routine)) return {};
  const QString name = QString::fromLatin1(routine.name.data(), static_cast<qsizetype>(routine.name.size()));
  return Cli::tr("Rows before %1 are committed. Once row %1 is fixed, go on from it with: conversor run %2 "
                        "\"%3\" --from-row %1 (and the same database options)")
      .arg(error.row())
      .arg(name, workbook);
}

// The engine's words for an attachment that is gone (a server stopped, a
// network cut, an attachment ended by another): the fault is not the row's.
bool connectionLost(const QString& message) {
  static const char* const kWords[] = {"connection shutdown", "data from the connection", "data to the connection",
                                       "network request", "connection lost", "connection reset", "shutdown"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&message](const char* words) {
    return message.contains(QLatin1String(words), Qt::CaseInsensitive);
  });
}

// After an error that was not the failing row's own (a failed commit, a
// lost connection): the rows before it may not be committed, so no row is
// offered to go on from; the run log, read afresh, says how far the
// commits went.
QStringList lostRunHint(const Routine& routine, const QString& workbook, const RunError& error, bool useLog,
                        const db::ConnectionSettings& settings) {
  const QString name = QString::fromLatin1(routine.name.data(), static_cast<qsizetype>(routine.name.size()));
  QStringList lines;
  lines << (connectionLost(error.message())
                ? Cli::tr("The connection to the server was lost at row %1: the rows before it are not all "
                          "committed.")
                : Cli::tr("The run ended at row %1 by an error that is not the row's own: the rows before it are "
                          "not all committed."))
                 .arg(error.row());
  if (!useLog) {
    lines << Cli::tr("Which rows are committed cannot be known: the run log is off. Check the database before "
                     "running again.");
    return lines;
  }
  try {
    db::Connection connection(settings);
    RunLog log(connection);
    const std::optional<RunRecord> run =
        log.exists() ? log.lastRunOn(name, workbook, workbookHash(workbook)) : std::nullopt;
    if (!run) throw Error(Cli::tr("the run log holds no run of %1 on %2").arg(name, workbook));
    lines << (run->lastRowCommitted > 0
                  ? Cli::tr("The run log holds row %1 as the last committed (run %2).")
                        .arg(run->lastRowCommitted)
                        .arg(run->id)
                  : Cli::tr("The run log holds no row of run %1 as committed.").arg(run->id));
  } catch (const std::exception& e) {
    const auto* own = dynamic_cast<const Error*>(&e);
    lines << Cli::tr("Which rows are committed cannot be known now: the run log cannot be read (%1).")
                 .arg(own != nullptr ? own->message() : QString::fromLocal8Bit(e.what()));
  }
  lines << Cli::tr("Go on with: conversor run %1 \"%2\" --resume (and the same database options)").arg(name, workbook);
  return lines;
}

QString stoppedHint(const Routine& routine, const QString& workbook, bool useLog) {
  if (!useLog) return {};
  const QString name = QString::fromLatin1(routine.name.data(), static_cast<qsizetype>(routine.name.size()));
  return Cli::tr("Go on with: conversor run %1 \"%2\" --resume (and the same database options)")
      .arg(name, workbook);
}

int commandRun(QStringList args) {
  DatabaseOptions databaseOptions;
  RunLogRequest request;
  bool noRunLog = false;
  bool dryRun = false;
  int lastRow = 0;
  QString reportPath;
  QString failedRowsPath;
  int maxErrors = RunOptions().maxErrors;
  QStringList positional;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (databaseOptions.take(args, i)) continue;
    if (a == u"--dry-run") dryRun = true;
    else if (a == u"--report") reportPath = takeValue(args, i);
    else if (a == u"--resume") request.resume = true;
    else if (a == u"--from-row") request.fromRow = positiveNumber(args, i);
    else if (a == u"--last-row") lastRow = positiveNumber(args, i);
    else if (a == u"--no-run-log") noRunLog = true;
    else if (a == u"--max-errors") maxErrors = countOf(args, i);
    else if (a == u"--failed-rows") failedRowsPath = takeValue(args, i);
    else if (a.startsWith(u"--")) throw UsageError(Cli::tr("Unknown option %1").arg(a));
    else positional << a;
  }
  if (positional.size() > 2) throw UsageError(Cli::tr("run takes at most a routine and a workbook"));
  // Before anything runs: a report that cannot be written must not cost a run.
  if (!reportPath.isEmpty() && !OutcomeReport::knownFormat(reportPath))
    throw UsageError(Cli::tr("The report %1 needs a name ending in .csv, .xlsx or .jsonl").arg(reportPath));
  if (!failedRowsPath.isEmpty() && !failedRowsFormat(failedRowsPath))
    throw UsageError(Cli::tr("The failed rows %1 need a name ending in .xlsx").arg(failedRowsPath));

  const Settings settings = databaseOptions.settings();
  request.useLog = settings.runLog && !noRunLog;
  if (request.resume && !request.useLog) {
    throw UsageError(Cli::tr("--resume needs the run log, which %1 turns off")
                         .arg(noRunLog ? QStringLiteral("--no-run-log") : QStringLiteral("RunLog=0")));
  }
  // A routine read further than its own last row, on the operator's word.
  Routine routine = routineNamed(positional.value(0, settings.routine));
  if (lastRow > 0) {
    if (!routine.readsWorkbook()) throw UsageError(Cli::tr("--last-row is for routines that read a workbook"));
    if (lastRow < routine.firstRow || lastRow > kMaxSheetRows)
      throw UsageError(Cli::tr("--last-row %1 is outside the rows a workbook can hold (%2 to %3)")
                           .arg(lastRow)
                           .arg(routine.firstRow)
                           .arg(kMaxSheetRows));
    routine.lastRow = lastRow;
  }
  const QString workbook = positional.value(1, settings.workbook);
  if (!failedRowsPath.isEmpty() && !routine.readsWorkbook())
    throw UsageError(Cli::tr("--failed-rows is for routines that read a workbook"));
  if (const FromRow fits = checkFromRow(routine, request.fromRow); fits != FromRow::Fits) {
    throw UsageError(fits == FromRow::OutsideRows
                         ? Cli::tr("--from-row %1 is outside the rows of this routine (%2 to %3)")
                               .arg(request.fromRow)
                               .arg(routine.firstRow)
                               .arg(routine.lastRow)
                         : Cli::tr("--from-row is for routines that read a workbook"));
  }

  // Nothing a run reads may be replaced by what it writes; compared as
  // files, so that a link or another spelling of the name is found too.
  const std::pair<QString, QString> inputs[] = {
      {routine.readsWorkbook() ? workbook : QString(), Cli::tr("the workbook")},
      {localDatabaseFile(settings.connection.database), Cli::tr("the database")},
      {settings.sourceFile, Cli::tr("the settings file")}};
  for (const auto& [input, what] : inputs) {
    if (input.isEmpty()) continue;
    if (!reportPath.isEmpty() && sameFile(reportPath, input))
      throw UsageError(Cli::tr("The report %1 would replace %2 of this run (%3): name another file")
                           .arg(reportPath, what, input));
    if (!failedRowsPath.isEmpty() && sameFile(failedRowsPath, input))
      throw UsageError(Cli::tr("The failed rows %1 would replace %2 of this run (%3): name another file")
                           .arg(failedRowsPath, what, input));
  }

  db::Connection connection(settings.connection);
  ConsoleFrontEnd ui;
  // Only the failed-rows workbook reads the rows once written: without it
  // only the last is held.
  OutcomeReport report(failedRowsPath.isEmpty() ? OutcomeReport::Rows::LastOnly : OutcomeReport::Rows::Kept);
  if (!reportPath.isEmpty()) report.writeTo(reportPath);
  RunOptions options;
  options.decimalSeparator = settings.decimalSeparator;
  options.dryRun = dryRun;
  options.maxErrors = maxErrors;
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
  request.interrupted = &stopRequested;
  options.stop = &stopRequested;
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  db::keepAttachmentsOnSignals();
  int exitCode = kExitOk;
  // Taken before the run reads the workbook: its failed rows are copied
  // from the file only while it holds what the run read.
  const FailedRowsSource failedRowsFrom =
      failedRowsPath.isEmpty() ? FailedRowsSource{} : failedRowsSource(routine, workbook);
  try {
    runWithLog(routine, workbook, connection, ui, options, request, [&ui](const QString& line) {
      ui.clearProgress();
      writeErr(line);
    });
  } catch (const RunError& e) {
    ui.clearProgress();
    writeErr(e.withPlace());
    QStringList hint;
    if (!dryRun) {  // a dry run kept nothing: nothing to go on from
      if (stopRequested.load()) {
        hint << stoppedHint(routine, workbook, request.useLog);
      } else if (e.row() > 0 && routine.readsWorkbook() && routine.transactions == Transactions::Grouped &&
                 !e.rowsBeforeKept()) {
        hint << lostRunHint(routine, workbook, e, request.useLog, settings.connection);
      } else {
        hint << goingOnHint(routine, workbook, e);
      }
    }
    for (const QString& line : hint)
      if (!line.isEmpty()) writeErr(line);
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
  // A dry run that went on past failing rows did not succeed.
  if (report.summary().count(Outcome::Failed) > 0) exitCode = kExitFailed;
  if (!failedRowsPath.isEmpty()) {
    try {
      saveFailedRows(failedRowsFrom, report.rows(), failedRowsPath);
    } catch (const Error& e) {
      writeErr(e.message());
      exitCode = kExitFailed;
    }
  }
  if (!reportPath.isEmpty()) {
    try {
      report.finish();
    } catch (const Error& e) {
      writeErr(e.message());
      exitCode = kExitFailed;
    }
  }
  return exitCode;
}

QString rowsText(const RunRecord& run) {
  if (run.firstRow == 0) return {};
  if (run.lastRowCommitted < run.firstRow) return QStringLiteral("%1-").arg(run.firstRow);
  return QStringLiteral("%1-%2").arg(run.firstRow).arg(run.lastRowCommitted);
}

int commandRuns(QStringList args) {
  DatabaseOptions databaseOptions;
  QString routineName;
  int limit = 20;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (databaseOptions.take(args, i)) continue;
    if (a == u"--routine") routineName = takeValue(args, i);
    else if (a == u"--limit") limit = positiveNumber(args, i);
    else throw UsageError(Cli::tr("Unknown option %1").arg(a));
  }
  if (!routineName.isEmpty()) {
    const std::string_view name = routineNamed(routineName).name;
    routineName = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  const Settings settings = databaseOptions.settings();
  db::Connection connection(settings.connection);
  RunLog log(connection);
  if (!log.exists()) {
    writeOut(Cli::tr("This database has no run log yet."));
    return kExitOk;
  }
  const std::vector<RunRecord> runs = log.recent(routineName, limit);
  // Rows: the row the run started at, then the last row it committed.
  writeOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8")
               .arg(Cli::tr("ID"), 5)
               .arg(Cli::tr("ROUTINE"), -24)
               .arg(Cli::tr("STARTED"), -19)
               .arg(Cli::tr("ENDED"), -19)
               .arg(Cli::tr("STATE"), -12)
               .arg(Cli::tr("ROWS"), -11)
               .arg(Cli::tr("USER@HOST"), -20)
               .arg(Cli::tr("WORKBOOK")));
  for (const RunRecord& run : runs) {
    writeOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8")
                 .arg(run.id, 5)
                 .arg(run.routine, -24)
                 .arg(run.started, -19)
                 .arg(run.ended, -19)
                 .arg(run.state, -12)
                 .arg(rowsText(run), -11)
                 .arg(run.user + u'@' + run.host, -20)
                 .arg(run.workbook));
    if (!run.error.isEmpty()) writeOut(Cli::tr("       error: %1").arg(escapeLineBreaks(run.error)));
    if (!run.counts.isEmpty()) writeOut(Cli::tr("       counts: %1").arg(run.counts));
  }
  return kExitOk;
}

int commandList() {
  for (const Routine& r : allRoutines()) {
    const QString name = QString::fromLatin1(r.name.data(), static_cast<qsizetype>(r.name.size()));
    const QString description = QString::fromUtf8(r.description.data(), static_cast<qsizetype>(r.description.size()));
    writeOut(QStringLiteral("%1\t%2").arg(name.leftJustified(28), description));
  }
  return kExitOk;
}

int commandInitDb(const QStringList& args) {
  if (args.size() != 1) throw UsageError(Cli::tr("init-db takes one database file"));
  db::createCatalogueDatabase(args[0]);
  return kExitOk;
}

// The cell listing's output: lines gathered in a buffer and written in
// large pieces, each line built in place from the cell's address and text.
class CellListing {
 public:
  CellListing() : buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)), capacity_(kCapacity) {}
  ~CellListing() { flush(); }
  CellListing(const CellListing&) = delete;
  CellListing& operator=(const CellListing&) = delete;

  // "B12<TAB>text" with the text's line breaks shown as \r and \n, so
  // that one cell stays one line.
  void line(int row, int column, QLatin1StringView prefix, QLatin1StringView text) {
    // A character takes at most two bytes, as does an escaped line break.
    char* out = room(row, prefix.size() + 2 * text.size());
    out = address(out, column);
    out = std::copy(prefix.begin(), prefix.end(), out);
    for (const char byte : text) {
      const auto c = static_cast<unsigned char>(byte);
      if (c >= 0x80) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
      } else if (c == '\r' || c == '\n') {
        *out++ = '\\';
        *out++ = c == '\r' ? 'r' : 'n';
      } else {
        *out++ = static_cast<char>(c);
      }
    }
    endLine(out);
  }

  void line(int row, int column, QLatin1StringView prefix, QStringView text) {
    char* out = room(row, prefix.size() + encoder_.requiredSpace(text.size()));
    out = address(out, column);
    out = std::copy(prefix.begin(), prefix.end(), out);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i].unicode();
      if (unit != u'\r' && unit != u'\n') continue;
      out = encoder_.appendToBuffer(out, text.sliced(from, i - from));
      *out++ = '\\';
      *out++ = unit == u'\r' ? 'r' : 'n';
      from = i + 1;
    }
    out = encoder_.appendToBuffer(out, text.sliced(from));
    endLine(out);
  }

  // A number's or truth value's line; its text holds no line break.
  void valueLine(int row, int column, const Cell& cell, bool date1904) {
    char* out = address(room(row, kMaxValueText), column);
    endLine(writeValueText(out, cell, date1904));
  }

  void flush() {
    if (used_ == 0) return;
    std::fwrite(buffer_.get(), 1, used_, stdout);
    std::fflush(stdout);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;
  static constexpr std::size_t kCapacity = 2 * kFlushAt;
  static constexpr qsizetype kAddress = 24;  // letters, digits, a tab and the line's end

  // Room for a line of an address and `bytes` more; the row's digits are
  // spelled once for all its cells.
  char* room(int row, qsizetype bytes) {
    const auto needed = static_cast<std::size_t>(bytes + kAddress);
    if (used_ + needed > capacity_) {
      flush();
      if (needed > capacity_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(needed);
        capacity_ = needed;
      }
    }
    if (row != digitsRow_) {
      digitsRow_ = row;
      digitsLength_ = static_cast<int>(std::to_chars(digits_, digits_ + sizeof digits_, row).ptr - digits_);
    }
    return buffer_.get() + used_;
  }

  // The column's letters and the row's digits that room() spelled.
  char* address(char* out, int column) {
    char letters[8];
    int count = 0;
    for (int c = column + 1; c > 0 && count < 8; c = (c - 1) / 26) letters[count++] = static_cast<char>('A' + (c - 1) % 26);
    while (count > 0) *out++ = letters[--count];
    out = std::copy(digits_, digits_ + digitsLength_, out);
    *out++ = '\t';
    return out;
  }

  void endLine(char* out) {
    *out++ = '\n';
    used_ = static_cast<std::size_t>(out - buffer_.get());
    if (used_ >= kFlushAt) flush();
  }

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int digitsRow_ = -1;
  char digits_[12] = {};
  int digitsLength_ = 0;
  // As QString::toUtf8 encodes; stateless, so that each piece stands alone.
  QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

struct CellRange {
  CellAddress first;
  CellAddress last;
};

// Whichever part of a range is wrong, the range is the user's to mend.
CellRange parseRange(const QString& text) {
  const QStringList ends = text.split(u':');
  try {
    if (ends.size() <= 2) return {CellAddress::parse(ends[0]), CellAddress::parse(ends.value(1, ends[0]))};
  } catch (const Error&) {
  }
  throw UsageError(Cli::tr("'%1' is not a range such as A1:K20 or B2").arg(text));
}

int commandCells(const QStringList& args) {
  if (args.isEmpty() || args.size() > 2) throw UsageError(Cli::tr("cells takes a workbook and an optional range"));
  // The range before the workbook: a mistyped range is a usage error whatever the workbook.
  const std::optional<CellRange> range = args.size() == 2 ? std::optional(parseRange(args[1])) : std::nullopt;
  const Workbook workbook(args[0]);
  const Sheet& sheet = workbook.sheet();
  const CellAddress first = range ? range->first : CellAddress{1, 0};
  const CellAddress last = range ? range->last : CellAddress{sheet.lastRow(), 16383};
  CellListing listing;
  const auto list = [&listing](int row, int column, QLatin1StringView prefix, const SheetText& text) {
    if (text.isLatin1()) {
      listing.line(row, column, prefix, text.latin1());
    } else {
      listing.line(row, column, prefix, text.utf16());
    }
  };
  for (int row = first.row; row <= std::min(last.row, sheet.lastRow()); ++row) {
    for (Sheet::RowCursor cell(sheet, row); cell.next();) {
      if (cell.column() < first.column) continue;
      if (cell.column() > last.column) break;
      switch (cell.kind()) {
        case Cell::Kind::Empty: break;
        case Cell::Kind::Error: list(row, cell.column(), QLatin1StringView("#ERROR "), cell.text()); break;
        case Cell::Kind::Text:
          if (!cell.text().isEmpty()) list(row, cell.column(), {}, cell.text());
          break;
        default: listing.valueLine(row, cell.column(), cell.value(), sheet.date1904);
      }
    }
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  installTranslation();
  // Qt turns the bytes of a file name that is not UTF-8 into U+FFFD, and the
  // file could no longer be found: every argument keeps its bytes.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << fileNameFromLocal(QByteArray(argv[i]));
  if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h" || args[0] == u"help") {
    const QByteArray usage = Cli::tr(kUsage).toUtf8();
    std::fputs(usage.constData(), args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? kExitUsage : kExitOk;
  }
  if (args[0] == u"--version") {
    writeOut(QStringLiteral("conversor %1 (commit %2)")
                 .arg(QLatin1StringView(buildVersion()), QLatin1StringView(buildCommit())));
    return kExitOk;
  }
  const QString command = args.takeFirst();
  try {
    if (command == u"run") return commandRun(args);
    if (command == u"runs") return commandRuns(args);
    if (command == u"list") return commandList();
    if (command == u"init-db") return commandInitDb(args);
    if (command == u"cells") return commandCells(args);
    throw UsageError(Cli::tr("Unknown command %1").arg(command));
  } catch (const UsageError& e) {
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
    writeErr(QString::fromLocal8Bit(e.what()));
    return kExitFailed;
  }
}
