#include "routines/RunLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>
#include <memory>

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

// The routine's lock: an update of its row of CONVERSOR_TRAVAS, held by a
// transaction that does not wait, on an attachment of its own, for as long
// as this lives.
class RoutineLock {
 public:
  RoutineLock(db::Connection& db, const QString& routine) : connection_(db.settings()) {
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
  RoutineLock(const RoutineLock&) = delete;
  RoutineLock& operator=(const RoutineLock&) = delete;
  // The connection's end rolls the transaction back, which lets go.

 private:
  db::Connection connection_;
};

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

// The closing summary, as the run's front end showed it.
QString countsText(const OutcomeReport* report) {
  if (report == nullptr) return {};
  return report->summary().text();
}

}  // namespace

QString workbookHash(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

bool RunLog::exists() { return relationExists(db_, "CONVERSOR_EXECUCOES") && relationExists(db_, "CONVERSOR_TRAVAS"); }

bool RunLog::create() {
  bool madeRuns = false;
  // Another run may make the same table at the same moment: what it made
  // is as good as ours.
  auto make = [this](const QString& ddl, const std::function<bool()>& present) {
    if (present()) return false;
    try {
      db_.execute(ddl);
    } catch (const db::DatabaseError&) {
      if (!present()) throw;
      return false;
    }
    return true;
  };
  for (const auto& [name, ddl] : kLogDefinitions) {
    const bool made = make(QString::fromLatin1(ddl), [this, name] { return relationExists(db_, name); });
    if (made && QLatin1String(name) == QLatin1String("CONVERSOR_EXECUCOES")) madeRuns = true;
  }
  make(QStringLiteral("CREATE GENERATOR %1").arg(QLatin1String(kGenerator)),
       [this] { return generatorExists(db_, kGenerator); });
  return madeRuns;
}

std::vector<RunRecord> RunLog::recent(const QString& routine, int limit) {
  if (routine.isEmpty()) {
    return readRuns(db_.statement(kSelectRun + QStringLiteral("ORDER BY ID DESC ROWS ?")), {limit});
  }
  return readRuns(db_.statement(kSelectRun + QStringLiteral("WHERE ROTINA = ? ORDER BY ID DESC ROWS ?")),
                  {routine, limit});
}

std::optional<RunRecord> RunLog::lastRunOn(const QString& routine, const QString& workbook, const QString& hash) {
  db::Statement& select = db_.statement(
      kSelectRun + QStringLiteral("WHERE ROTINA = ? AND (ARQUIVO = ? OR HASH_ARQUIVO = ?) ORDER BY ID DESC ROWS 1"));
  std::vector<RunRecord> runs = readRuns(select, {routine, workbook, hash});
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

namespace {

QString workbookChangedText(const Routine& routine, const QString& workbookPath, const RunRecord& run) {
  return Texts::tr(
             "%1 has changed since %2 of %3 (last row committed: %4): --resume does not go on over a "
             "changed workbook. Check its rows, then choose the row to start at with --from-row N")
      .arg(workbookPath, describe(run), routineName(routine))
      .arg(run.lastRowCommitted);
}

// Makes the log where it is missing, takes the routine's lock, finds where
// a resumed run starts and records the run; returns its key.
qint64 startRecordedRun(const Routine& routine, const QString& workbookPath, db::Connection& db, RunOptions& options,
                        const RunLogRequest& request, const std::function<void(const QString&)>& notice,
                        std::optional<RoutineLock>& lock) {
  const QString name = routineName(routine);
  RunLog log(db);
  if (!log.exists() && log.create()) {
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
    if (point.workbookChanged) throw RunRefused(workbookChangedText(routine, workbookPath, point.run));
    options.fromRow = point.fromRow;
    notice(point.fromRow == 0
               ? Texts::tr("Going on from run %1 of %2: it starts again from its first row (a run in one "
                           "transaction, or of a query, keeps all or nothing)")
                     .arg(point.run.id)
                     .arg(name)
               : Texts::tr("Going on from run %1 of %2 at row %3").arg(point.run.id).arg(name).arg(point.fromRow));
  }

  const bool readsWorkbook = routine.readsWorkbook();
  const int firstRow = readsWorkbook ? (options.fromRow > 0 ? options.fromRow : routine.firstRow) : 1;
  db::Statement& insert = db.statement(QStringLiteral(
      "INSERT INTO CONVERSOR_EXECUCOES (ID, ROTINA, ARQUIVO, HASH_ARQUIVO, USUARIO, HOST, INICIO, PRIMEIRA_LINHA, "
      "SITUACAO) VALUES (GEN_ID(GEN_CONVERSOR_EXECUCOES, 1), ?, ?, ?, CURRENT_USER, ?, CURRENT_TIMESTAMP, ?, ?) "
      "RETURNING ID"));
  insert.execute({name, readsWorkbook ? db::Param(workbookPath) : db::Param(nullptr),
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
        options.fromRow = point.fromRow;
      } catch (const db::DatabaseError& e) {
        throw RunError(e.message(), 0, {}, {}, routine.source);
      }
    }
    return runRoutine(routine, workbookPath, db, ui, options);
  }
  std::optional<RoutineLock> lock;
  qint64 id = 0;
  try {
    id = startRecordedRun(routine, workbookPath, db, options, request, notice, lock);
  } catch (const db::DatabaseError& e) {
    // A database out of reach, or one that refuses the log, fails the run
    // as it would have failed its first step.
    throw RunError(e.message(), 0, {}, {}, routine.source);
  }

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
