#include "routines/RunLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>
#include <memory>

#include "db/KeyTable.h"
#include "routines/IndexStatisticsCheck.h"
#include "routines/UndoJournal.h"
#include "workbook/FileName.h"

namespace conversor {

namespace {

// The run log's texts (its refusals and notices), under one translation
// context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RunLog)
};

// The database's own character set may be WIN1252 or NONE: the texts of the
// log (file names, the engine's messages) keep every character in UTF8.
const char* const kLogDefinitions[][2] = {
    {"CONVERSOR_EXECUCOES", R"(CREATE TABLE CONVERSOR_EXECUCOES (
       ID              BIGINT NOT NULL,
       ROTINA          VARCHAR(63) CHARACTER SET UTF8 NOT NULL,
       ARQUIVO         VARCHAR(1000) CHARACTER SET UTF8,
       HASH_ARQUIVO    CHAR(64) CHARACTER SET ASCII,
       USUARIO         VARCHAR(63) CHARACTER SET UTF8,
       HOST            VARCHAR(255) CHARACTER SET UTF8,
       INICIO          TIMESTAMP NOT NULL,
       FIM             TIMESTAMP,
       PRIMEIRA_LINHA  INTEGER,
       ULTIMA_LINHA    INTEGER,
       SITUACAO        VARCHAR(20) CHARACTER SET UTF8 NOT NULL,
       ERRO            VARCHAR(4000) CHARACTER SET UTF8,
       CONTAGENS       VARCHAR(1000) CHARACTER SET UTF8,
       CONSTRAINT PK_CONVERSOR_EXECUCOES PRIMARY KEY (ID)))"},
    {"CONVERSOR_TRAVAS", R"(CREATE TABLE CONVERSOR_TRAVAS (
       ROTINA  VARCHAR(63) CHARACTER SET UTF8 NOT NULL,
       TOMADA  TIMESTAMP,
       CONSTRAINT PK_CONVERSOR_TRAVAS PRIMARY KEY (ROTINA)))"},
};
const char kGenerator[] = "GEN_CONVERSOR_EXECUCOES";

const QString kSelectRun = QStringLiteral(
    "SELECT ID, ROTINA, ARQUIVO, HASH_ARQUIVO, USUARIO, HOST, INICIO, FIM, PRIMEIRA_LINHA, ULTIMA_LINHA, "
    "SITUACAO, ERRO, CONTAGENS FROM CONVERSOR_EXECUCOES ");

RunRecord readRun(const db::Statement& s) {
  RunRecord run;
  run.id = s.integer(u"ID");
  run.routine = s.text(u"ROTINA");
  run.workbook = s.text(u"ARQUIVO");
  run.workbookHash = s.text(u"HASH_ARQUIVO").trimmed();
  run.user = s.text(u"USUARIO");
  run.host = s.text(u"HOST");
  run.started = s.text(u"INICIO");
  run.ended = s.text(u"FIM");
  run.firstRow = int(s.integer(u"PRIMEIRA_LINHA"));
  run.lastRowCommitted = int(s.integer(u"ULTIMA_LINHA"));
  run.state = s.text(u"SITUACAO");
  run.error = s.text(u"ERRO");
  run.counts = s.text(u"CONTAGENS");
  return run;
}

std::vector<RunRecord> readRuns(db::Statement& select, const db::Params& params) {
  std::vector<RunRecord> runs;
  for (db::Cursor cursor(select, params); !cursor.eof(); cursor.next()) runs.push_back(readRun(*cursor));
  return runs;
}

// A workbook's path as the log's column holds it: a longer one is cut to
// the column's 1,000 characters (never inside a character), and found by
// the same cut, or by its contents' hash.
QString storedPath(const QString& path) {
  constexpr qsizetype kColumn = 1000;
  if (path.size() <= kColumn) return path;
  return path.left(path.at(kColumn - 1).isHighSurrogate() ? kColumn - 1 : kColumn);
}

QString routineName(const Routine& routine) {
  return QString::fromUtf8(routine.name.data(), qsizetype(routine.name.size()));
}

bool exists(db::Connection& db, const char* sql, const QString& key) {
  const db::Cursor cursor(db, QString::fromLatin1(sql), {key});
  return !cursor.eof();
}

bool relationExists(db::Connection& db, const char* name) {
  return exists(db, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", QString::fromLatin1(name));
}

bool generatorExists(db::Connection& db, const char* name) {
  return exists(db, "SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?", QString::fromLatin1(name));
}

// The newest run of the routine still marked as running: while a run holds
// the routine's lock, its own (runs killed earlier are marked interrupted by
// the next run that takes the lock, before it records itself).
std::optional<RunRecord> runHoldingLock(db::Connection& db, const QString& routine) {
  db::Statement& select =
      db.statement(kSelectRun + QStringLiteral("WHERE ROTINA = ? AND SITUACAO = ? ORDER BY ID DESC ROWS 1"));
  std::vector<RunRecord> runs = readRuns(select, {routine, QString::fromLatin1(kRunInProgress)});
  if (runs.empty()) return std::nullopt;
  return runs.front();
}

QString describe(const RunRecord& run) {
  return Texts::tr("run %1 by %2 on %3, started %4").arg(run.id).arg(run.user, run.host, run.started);
}

}  // namespace

RoutineLock::RoutineLock(db::Connection& db, const QString& routine) : connection_(db.settings()) {
  // The row is made, committed, by whoever needs it first; two runs that
  // make it at once meet on the key, and the row is there either way.
  try {
    db.execute(QStringLiteral("MERGE INTO CONVERSOR_TRAVAS T USING RDB$DATABASE ON T.ROTINA = ? "
                              "WHEN NOT MATCHED THEN INSERT (ROTINA) VALUES (?)"),
               {routine, routine});
  } catch (const db::DatabaseError&) {
    if (!exists(db, "SELECT 1 FROM CONVERSOR_TRAVAS WHERE ROTINA = ?", routine)) throw;
  }
  connection_.startNoWaitTransaction();
  try {
    connection_.execute(QStringLiteral("UPDATE CONVERSOR_TRAVAS SET TOMADA = CURRENT_TIMESTAMP WHERE ROTINA = ?"),
                        {routine});
  } catch (const db::LockConflict&) {
    connection_.rollback();
    const std::optional<RunRecord> holder = runHoldingLock(db, routine);
    throw RunRefused(Texts::tr("%1 is already running on this database (%2); one run of a routine at a "
                               "time: this one did not start")
                         .arg(routine, holder ? describe(*holder) : Texts::tr("a run that is starting")));
  }
}

namespace {

// Writes each commit's last row into the run's row, in the run's own
// transaction.
class ProgressJournal : public RunJournal {
 public:
  explicit ProgressJournal(qint64 run) : run_(run) {}
  void committing(db::Connection& db, int lastRow) override {
    db.execute(QStringLiteral("UPDATE CONVERSOR_EXECUCOES SET ULTIMA_LINHA = ? WHERE ID = ?"),
               {lastRow, std::int64_t(run_)});
  }

 private:
  qint64 run_;
};

// The closing summary, as the run's front end showed it, and how its rows
// travelled in windows; cut to its column.
QString countsText(const OutcomeReport* report) {
  if (report == nullptr) return {};
  QString text = report->summary().text();
  if (const QString windows = report->summary().windowsText(); !windows.isEmpty()) text += QStringLiteral("; ") + windows;
  return text.left(1000);
}

}  // namespace

QString workbookHash(const QString& path) {
  // A pipe would be emptied before the readers see it, a device never ends:
  // what is not a regular file has no hash, and the readers refuse it.
  QFile file;
  if (!openForReading(file, path).isEmpty()) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

bool RunLog::exists() { return relationExists(db_, "CONVERSOR_EXECUCOES") && relationExists(db_, "CONVERSOR_TRAVAS"); }

namespace {

// One piece of the log: how to tell it is there, and how to make it.
struct Piece {
  QString name;
  QString ddl;
  bool present;
};

bool indexExists(db::Connection& db, const char* name) {
  return exists(db, "SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?", QString::fromLatin1(name));
}

// Every piece of the log, in the order they are made. A table whose key
// was lost (a log made piece by piece, cut short) gets its key back.
std::vector<Piece> logPieces(db::Connection& db) {
  std::vector<Piece> pieces;
  for (const auto& [name, ddl] : kLogDefinitions) {
    const bool table = relationExists(db, name);
    pieces.push_back({QString::fromLatin1(name), QString::fromLatin1(ddl), table});
    if (!table) continue;
    const QString key = QStringLiteral("PK_") + QLatin1String(name);
    const QString column = QLatin1String(name) == QLatin1String("CONVERSOR_EXECUCOES") ? QStringLiteral("ID")
                                                                                        : QStringLiteral("ROTINA");
    pieces.push_back({key,
                      QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)")
                          .arg(QLatin1String(name), key, column),
                      indexExists(db, key.toLatin1().constData())});
  }
  pieces.push_back({QString::fromLatin1(kGenerator), QStringLiteral("CREATE GENERATOR %1").arg(QLatin1String(kGenerator)),
                    generatorExists(db, kGenerator)});
  // The key tables of lookups that no index serves, made and left out with
  // the log.
  for (const auto& [name, ddl] : db::keyTableDefinitions()) {
    const QByteArray latin = name.toLatin1();
    pieces.push_back({name, ddl,
                      name.startsWith(QStringLiteral("IX_")) ? indexExists(db, latin.constData())
                                                              : relationExists(db, latin.constData())});
  }
  return pieces;
}

QStringList missingNames(const std::vector<Piece>& pieces) {
  QStringList names;
  for (const Piece& piece : pieces)
    if (!piece.present) names << piece.name;
  return names;
}

// Makes the missing pieces in one transaction, committed once: a run killed
// meanwhile leaves none of them.
void makeTogether(db::Connection& db, const std::vector<Piece>& pieces) {
  db.startTransaction();
  try {
    for (const Piece& piece : pieces)
      if (!piece.present) db.execute(piece.ddl);
    db.commit();
  } catch (...) {
    if (db.inTransaction()) db.rollback();
    throw;
  }
}

// A table whose making was cut short by the end of its process (a kill, a
// lost power) can leave behind the pages the engine gave it, recorded under
// a table number that no table holds. The engine gives that number to the
// next table made, finds its pages taken, and refuses the table's keys
// ("cannot create index ..."), for every table made after, not only ours.
QList<qint64> strandedTableNumbers(db::Connection& db) {
  QList<qint64> numbers;
  try {
    for (db::Cursor cursor(db, QStringLiteral("SELECT DISTINCT P.RDB$RELATION_ID FROM RDB$PAGES P WHERE "
                                              "P.RDB$RELATION_ID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                                              "RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)"));
         !cursor.eof(); cursor.next())
      numbers << cursor->integer(u"RDB$RELATION_ID");
  } catch (const db::DatabaseError&) {
    // A user who may not read the pages' list: the refusal is told as it is.
  }
  return numbers;
}

// Hands each stranded number to a table of our own with no key, then drops
// it: the drop takes the stranded pages' records with it, and the number is
// free again. Nothing of anyone's data is touched. True when none is left.
bool releaseStrandedTables(db::Connection& db) {
  const QString placeholder = QStringLiteral("CONVERSOR_REPARO");
  // One left by a repair cut short between its making and its drop.
  if (relationExists(db, "CONVERSOR_REPARO")) db.execute(QStringLiteral("DROP TABLE CONVERSOR_REPARO"));
  for (int attempt = 0; attempt < 8; ++attempt) {
    const QList<qint64> stranded = strandedTableNumbers(db);
    if (stranded.isEmpty()) return true;
    db.execute(QStringLiteral("CREATE TABLE CONVERSOR_REPARO (X INTEGER)"));
    const qint64 given =
        db::Cursor(db, QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                   {placeholder})
            ->integer(u"RDB$RELATION_ID");
    db.execute(QStringLiteral("DROP TABLE CONVERSOR_REPARO"));
    // The engine gives numbers in its own order: a number it did not give
    // here will not be given by trying again.
    if (!stranded.contains(given)) return strandedTableNumbers(db).isEmpty();
  }
  return strandedTableNumbers(db).isEmpty();
}

}  // namespace

bool RunLog::create() {
  std::vector<Piece> pieces = logPieces(db_);
  if (missingNames(pieces).isEmpty()) return false;
  // Freed before the first try: once the engine has refused a table on a
  // stranded number, the same attachment keeps refusing it after the
  // number is freed.
  bool unmended = false;
  if (!strandedTableNumbers(db_).isEmpty() || relationExists(db_, "CONVERSOR_REPARO")) {
    try {
      unmended = !releaseStrandedTables(db_);
    } catch (const db::DatabaseError&) {
      unmended = true;  // the making below says what the engine refuses
    }
  }
  try {
    makeTogether(db_, pieces);
    return true;
  } catch (const db::DatabaseError& e) {
    // Another run may have made it at the same moment: what it made is as
    // good as ours.
    pieces = logPieces(db_);
    if (missingNames(pieces).isEmpty()) return false;
    throw RunLogDamaged(
        Texts::tr("The run log cannot be made in this database: %1 missing, and the engine refused to make it "
                  "(%2)%3. A backup and restore (gbak -b, then gbak -c to a new file) rebuilds the database "
                  "and lets the log be made; meanwhile --no-run-log runs without it.")
            .arg(missingNames(pieces).join(QStringLiteral(", ")), e.message().simplified(),
                 unmended ? Texts::tr(", after a making of a table cut short left pages no table holds")
                          : QString()));
  }
}

std::vector<RunRecord> RunLog::recent(const QString& routine, int limit) {
  if (routine.isEmpty()) {
    return readRuns(db_.statement(kSelectRun + QStringLiteral("ORDER BY ID DESC ROWS ?")), {limit});
  }
  return readRuns(db_.statement(kSelectRun + QStringLiteral("WHERE ROTINA = ? ORDER BY ID DESC ROWS ?")),
                  {routine, limit});
}

std::optional<RunRecord> RunLog::lastRunOn(const QString& routine, const QString& workbook, const QString& hash) {
  std::vector<RunRecord> runs;
  if (workbook.isEmpty()) {
    // A run without a workbook holds none (NULL), which no "= ?" finds.
    runs = readRuns(db_.statement(kSelectRun + QStringLiteral("WHERE ROTINA = ? AND ARQUIVO IS NULL ORDER BY ID DESC "
                                                              "ROWS 1")),
                    {routine});
  } else {
    runs = readRuns(db_.statement(kSelectRun + QStringLiteral("WHERE ROTINA = ? AND (ARQUIVO = ? OR HASH_ARQUIVO = ?) "
                                                              "ORDER BY ID DESC ROWS 1")),
                    {routine, storedPath(workbook), hash});
  }
  if (runs.empty()) return std::nullopt;
  return runs.front();
}

ResumePoint resumePoint(db::Connection& db, const Routine& routine, const QString& workbookPath) {
  const QString name = routineName(routine);
  RunLog log(db);
  if (!log.exists()) throw RunRefused(Texts::tr("Nothing to resume: this database has no run log yet"));
  const QString hash = routine.readsWorkbook() ? workbookHash(workbookPath) : QString();
  const QString workbook = routine.readsWorkbook() ? workbookPath : QString();
  const std::optional<RunRecord> last = log.lastRunOn(name, workbook, hash);
  if (!last) {
    throw RunRefused(workbook.isEmpty()
                         ? Texts::tr("Nothing to resume: the run log holds no run of %1").arg(name)
                         : Texts::tr("Nothing to resume: the run log holds no run of %1 on %2").arg(name, workbook));
  }
  if (last->state == QLatin1String(kRunFinished)) {
    throw RunRefused(Texts::tr("Nothing to resume: the last run of %1 (%2) finished").arg(name, describe(*last)));
  }
  ResumePoint point{0, *last, last->workbookHash != hash};
  if (goesOnFromItem(routine)) {
    // How many items the walk holds is known only once it is opened: past
    // its last, the run walks none.
    point.fromRow = last->lastRowCommitted > 0 ? last->lastRowCommitted + 1 : std::max(last->firstRow, 1);
    return point;
  }
  if (!goesOnFromRow(routine)) return point;
  point.fromRow = last->lastRowCommitted > 0 ? last->lastRowCommitted + 1 : std::max(last->firstRow, routine.firstRow);
  if (point.fromRow > routine.lastRow) {
    throw RunRefused(Texts::tr("Nothing to resume: %1 committed the last row of %2 (%3)")
                         .arg(describe(*last), name)
                         .arg(routine.lastRow));
  }
  return point;
}

bool goesOnFromRow(const Routine& routine) {
  return routine.readsWorkbook() && routine.transactions == Transactions::Grouped;
}

bool goesOnFromItem(const Routine& routine) {
  return routine.source == RowSource::Query && routine.transactions == Transactions::Grouped;
}

namespace {

QString workbookChangedText(const Routine& routine, const QString& workbookPath, const RunRecord& run) {
  return Texts::tr(
             "%1 has changed since %2 of %3 (last row committed: %4): --resume does not go on over a "
             "changed workbook. Check its rows, then choose the row to start at with --from-row N")
      .arg(workbookPath, describe(run), routineName(routine))
      .arg(run.lastRowCommitted);
}

// The engine can lose a change-history note (OBS_IHA) committed just before
// its process is killed: the row stays, and reading its note answers "BLOB
// not found" (see the README). Before a run goes on from one that stopped,
// the notes dated from the day before that run started (the notes carry
// the writer's clock, the log the database's) are read back whole, in the
// database: going on would bury a lost one under the rows that follow.
void checkNotesReadBack(db::Connection& db, const RunRecord& run, int fromRow) {
  if (!relationExists(db, "IP_HIS_ALTERACOES")) return;
  const QString since = QStringLiteral("FROM IP_HIS_ALTERACOES WHERE DTA_ALT_IHA >= DATEADD(-1 DAY TO CAST(? AS TIMESTAMP))");
  QString refusal;
  try {
    db::Statement& all = db.statement(QStringLiteral("SELECT COUNT(*) AS NOTES, SUM(CHAR_LENGTH(OBS_IHA)) AS LENGTHS ") + since);
    all.openSingleRow({run.started});
    return;
  } catch (const db::DatabaseError& e) {
    refusal = e.message().simplified();
  }
  // Which notes: each read on its own (only on this rare path).
  std::vector<qint64> codes;
  for (db::Cursor list(db, QStringLiteral("SELECT COD_IHA ") + since + QStringLiteral(" ORDER BY COD_IHA"),
                       {run.started});
       !list.eof(); list.next())
    codes.push_back(list->integer(u"COD_IHA"));
  QStringList lost;
  db::Statement& one =
      db.statement(QStringLiteral("SELECT CHAR_LENGTH(OBS_IHA) AS LENGTH FROM IP_HIS_ALTERACOES WHERE COD_IHA = ?"));
  for (const qint64 code : codes) {
    try {
      one.openSingleRow({std::int64_t(code)});
    } catch (const db::DatabaseError&) {
      lost << QString::number(code);
      if (lost.size() == 20) break;
    }
  }
  throw RunRefused(
      Texts::tr("Not going on from %1: the change history does not read back whole. The notes (OBS_IHA) of "
                "IP_HIS_ALTERACOES %2 answer \"%3\": the engine lost them when a run was stopped. Going on would "
                "bury them under the rows that follow. Write those notes again (or restore the database from a "
                "backup), then go on with --from-row %4")
          .arg(describe(run),
               lost.isEmpty() ? Texts::tr("(one of those dated from %1 on)").arg(run.started)
                              : QStringLiteral("COD_IHA ") + lost.join(QStringLiteral(", ")),
               refusal)
          .arg(fromRow));
}

// Where a resumed run starts: at a workbook's row, or at a query's item.
void startAt(RunOptions& options, const Routine& routine, const ResumePoint& point) {
  if (goesOnFromItem(routine)) {
    options.fromItem = point.fromRow;
  } else {
    options.fromRow = point.fromRow;
  }
}

// Makes the journal where it is missing and records whether the run keeps
// one; returns the run to journal under (0: none). A database that refuses
// the journal still runs, told that the run cannot be undone.
qint64 keepJournal(db::Connection& db, qint64 run, qint64 resumedFrom, const RunLogRequest& request,
                   const std::function<void(const QString&)>& notice) {
  UndoJournal journal(db);
  if (request.journal) {
    try {
      try {
        journal.create();
      } catch (const db::DatabaseError&) {
        // Another run may be making it at the same moment.
        journal.create();
      }
      journal.recordRun(run, true, resumedFrom);
      return run;
    } catch (const db::DatabaseError& e) {
      notice(Texts::tr("The journal of what this run replaces could not be kept (%1): run %2 cannot be undone")
                 .arg(e.message().simplified())
                 .arg(run));
    }
  } else {
    notice(Texts::tr("Run %1 keeps no journal: it cannot be undone").arg(run));
  }
  try {
    if (journal.exists()) journal.recordRun(run, false, resumedFrom);
  } catch (const db::DatabaseError&) {
    // Without its row the run reads as one that kept none all the same.
  }
  return 0;
}

// Makes the log where it is missing, takes the routine's lock, finds where
// a resumed run starts and records the run; returns its key.
qint64 startRecordedRun(const Routine& routine, const QString& workbookPath, db::Connection& db, RunOptions& options,
                        const RunLogRequest& request, const std::function<void(const QString&)>& notice,
                        std::optional<RoutineLock>& lock, qint64& resumedFrom) {
  const QString name = routineName(routine);
  RunLog log(db);
  if (log.create()) {
    notice(
        Texts::tr("Made the run log (tables CONVERSOR_EXECUCOES and CONVERSOR_TRAVAS, generator "
                  "GEN_CONVERSOR_EXECUCOES) in this database: it records every run, lets a stopped run "
                  "go on (--resume) and keeps one run of a routine at a time. For a database that must "
                  "not get them: --no-run-log, or RunLog=0 in [Conexao] of the settings."));
  }
  lock.emplace(db, name);
  // Holding the lock, any other run of this routine still marked as
  // running was killed.
  db.execute(QStringLiteral("UPDATE CONVERSOR_EXECUCOES SET SITUACAO = ? WHERE ROTINA = ? AND SITUACAO = ?"),
             {QString::fromLatin1(kRunInterrupted), name, QString::fromLatin1(kRunInProgress)});

  if (request.resume && request.fromRow == 0) {
    const ResumePoint point = resumePoint(db, routine, workbookPath);
    // The check tells a way on by --from-row, which only a workbook's run
    // takes.
    if (point.fromRow > 0 && routine.readsWorkbook()) checkNotesReadBack(db, point.run, point.fromRow);
    if (point.workbookChanged) throw RunRefused(workbookChangedText(routine, workbookPath, point.run));
    startAt(options, routine, point);
    resumedFrom = point.run.id;
    if (point.fromRow == 0) {
      notice(Texts::tr("Going on from run %1 of %2: it starts again from its first row (a run in one "
                       "transaction, or of a query, keeps all or nothing)")
                 .arg(point.run.id)
                 .arg(name));
    } else if (routine.readsWorkbook()) {
      notice(Texts::tr("Going on from run %1 of %2 at row %3").arg(point.run.id).arg(name).arg(point.fromRow));
    } else {
      notice(Texts::tr("Going on from run %1 of %2 at item %3").arg(point.run.id).arg(name).arg(point.fromRow));
    }
  }

  const bool readsWorkbook = routine.readsWorkbook();
  const int firstRow =
      readsWorkbook ? (options.fromRow > 0 ? options.fromRow : routine.firstRow) : std::max(1, options.fromItem);
  db::Statement& insert = db.statement(QStringLiteral(
      "INSERT INTO CONVERSOR_EXECUCOES (ID, ROTINA, ARQUIVO, HASH_ARQUIVO, USUARIO, HOST, INICIO, PRIMEIRA_LINHA, "
      "SITUACAO) VALUES (GEN_ID(GEN_CONVERSOR_EXECUCOES, 1), ?, ?, ?, CURRENT_USER, ?, CURRENT_TIMESTAMP, ?, ?) "
      "RETURNING ID"));
  insert.execute({name, readsWorkbook ? db::Param(storedPath(workbookPath)) : db::Param(nullptr),
                  readsWorkbook ? db::Param(workbookHash(workbookPath)) : db::Param(nullptr),
                  QSysInfo::machineHostName().left(255), firstRow, QString::fromLatin1(kRunInProgress)});
  return insert.integer(u"ID");
}

}  // namespace

int runWithLog(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               RunOptions options, const RunLogRequest& request,
               const std::function<void(const QString&)>& notice) {
  options.fromRow = request.fromRow;
  if (options.stop == nullptr) options.stop = request.interrupted;
  // Said where the front end says how the run will go (the window's own
  // notes), else with the run log's notices.
  checkIndexStatistics(db, routine, options.recomputeStatistics && !options.dryRun,
                       options.notice ? options.notice : notice);
  if (!request.useLog) {
    if (request.resume) throw RunRefused(Texts::tr("--resume needs the run log, which is turned off"));
    return runRoutine(routine, workbookPath, db, ui, options);
  }
  if (options.dryRun) {
    // A trial leaves the database as it was: no log made, no run recorded,
    // no lock taken. Resumed, it shows what going on would do.
    if (request.resume && request.fromRow == 0) {
      try {
        const ResumePoint point = resumePoint(db, routine, workbookPath);
        if (point.workbookChanged) throw RunRefused(workbookChangedText(routine, workbookPath, point.run));
        startAt(options, routine, point);
      } catch (const db::DatabaseError& e) {
        throw RunError(e.message(), 0, {}, {}, routine.source);
      }
    }
    return runRoutine(routine, workbookPath, db, ui, options);
  }
  std::optional<RoutineLock> lock;
  qint64 id = 0;
  qint64 resumedFrom = 0;
  try {
    id = startRecordedRun(routine, workbookPath, db, options, request, notice, lock, resumedFrom);
  } catch (const db::DatabaseError& e) {
    // A database out of reach, or one that refuses the log, fails the run
    // as it would have failed its first step.
    throw RunError(e.message(), 0, {}, {}, routine.source);
  }
  const JournalSession journalSession(db, keepJournal(db, id, resumedFrom, request, notice));

  ProgressJournal journal(id);
  options.journal = &journal;
  auto recordEnd = [&db, id, &options](const char* state, const QString& error) {
    db.execute(QStringLiteral("UPDATE CONVERSOR_EXECUCOES SET FIM = CURRENT_TIMESTAMP, SITUACAO = ?, ERRO = ?, "
                              "CONTAGENS = ? WHERE ID = ?"),
               {QString::fromLatin1(state), error.isEmpty() ? db::Param(nullptr) : db::Param(error.left(4000)),
                options.report == nullptr ? db::Param(nullptr) : db::Param(countsText(options.report).left(1000)),
                std::int64_t(id)});
  };
  int count = 0;
  try {
    count = runRoutine(routine, workbookPath, db, ui, options);
  } catch (const RunError& e) {
    // The run's own error comes first; a log that cannot take its end
    // leaves the run marked as running, read as interrupted later.
    try {
      const bool stopped = request.interrupted != nullptr && request.interrupted->load();
      recordEnd(stopped ? kRunInterrupted : kRunFailed, e.withPlace());
    } catch (const std::exception&) {
    }
    throw;
  }
  try {
    recordEnd(kRunFinished, {});
  } catch (const Error& e) {
    notice(Texts::tr("The run ended, but the run log did not take its end: %1").arg(e.message()));
  }
  return count;
}

}  // namespace conversor
