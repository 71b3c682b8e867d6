#pragma once

// The run log: a record, in the target database itself, of every run of a
// routine, so that a run stopped midway (killed, or ended by an error) can go
// on after the last row it committed, and so that one routine runs once at a
// time on a database.
//
// Two tables of our own, made on the first run that needs them:
//   CONVERSOR_EXECUCOES  one row per run (key from GEN_CONVERSOR_EXECUCOES):
//                        routine, workbook as given and the SHA-256 of its
//                        bytes, database user, host, start, end, the row it
//                        started at, the last row committed (written in the
//                        same transaction as the rows it covers), its state
//                        (EM CURSO, CONCLUIDA, ERRO, INTERROMPIDA), the
//                        error's text, the counts of its closing summary
//   CONVERSOR_TRAVAS     one row per routine: a run holds its routine's row
//                        by an update in a transaction of its own that does
//                        not wait, on an attachment of its own, until it
//                        ends. The engine ends that transaction when the
//                        attachment goes, however the process ends, so a
//                        killed run leaves no lock behind.

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "routines/Routine.h"

namespace conversor {

// A run did not start: another run holds the routine, or the log cannot say
// where to go on. Nothing was written.
class RunRefused : public Error {
 public:
  using Error::Error;
};

// The log is missing a piece the engine refuses to make: the text names
// what is missing, the engine's refusal, and how to repair the database.
class RunLogDamaged : public db::DatabaseError {
 public:
  using db::DatabaseError::DatabaseError;
};

// One run as the log holds it.
struct RunRecord {
  qint64 id = 0;
  QString routine;
  QString workbook;  // as it was given; empty for a routine without one
  QString workbookHash;
  QString user;
  QString host;
  QString started;  // dd.MM.yyyy HH:mm:ss, the database server's clock
  QString ended;    // empty while running, or when the run was killed
  int firstRow = 0;          // the row (or item) it started at; 0: none
  int lastRowCommitted = 0;  // 0: none yet
  QString state;
  QString error;
  QString counts;
};

inline constexpr const char* kRunInProgress = "EM CURSO";
inline constexpr const char* kRunFinished = "CONCLUIDA";
inline constexpr const char* kRunFailed = "ERRO";
inline constexpr const char* kRunInterrupted = "INTERROMPIDA";

class RunLog {
 public:
  explicit RunLog(db::Connection& db) : db_(db) {}

  // Whether the database holds the log.
  bool exists();
  // Makes whatever of the log is missing (tables, their keys, the
  // generator), all in one transaction committed once; true when it made
  // anything. A database left unable to make it by an earlier making cut
  // short is mended first where that is safe; RunLogDamaged otherwise.
  bool create();
  // The newest runs first, of one routine or of all (empty name).
  std::vector<RunRecord> recent(const QString& routine = {}, int limit = 20);
  // The newest run of a routine on a workbook: the same name as given, or
  // the same contents. An empty workbook: the newest run of the routine
  // that had none.
  std::optional<RunRecord> lastRunOn(const QString& routine, const QString& workbook, const QString& hash);

 private:
  db::Connection& db_;
};

// A routine's lock: an update of its row of CONVERSOR_TRAVAS, held by a
// transaction that does not wait, on an attachment of its own, for as long
// as this lives (RunRefused at once, naming the run that holds it). The
// connection's end rolls the transaction back, which lets go.
class RoutineLock {
 public:
  RoutineLock(db::Connection& db, const QString& routine);
  RoutineLock(const RoutineLock&) = delete;
  RoutineLock& operator=(const RoutineLock&) = delete;

 private:
  db::Connection connection_;
};

// The SHA-256 of a file's bytes, in hex; empty when it cannot be read.
QString workbookHash(const QString& path);

struct RunLogRequest {
  // Off: no table made, nothing recorded, no lock; resume refused.
  bool useLog = true;
  // Keep the journal of what the run replaces (UndoJournal), so that it
  // can be undone; off, the run says it cannot be. Only with the log.
  bool journal = true;
  // Go on after the last row committed by the last run of this routine on
  // this workbook, when it did not finish.
  bool resume = false;
  // Start at this row whatever the log says (0: none given).
  int fromRow = 0;
  // Set when the user asks the run to stop (RunOptions::stop, which it
  // also becomes): the run ends before its next row and is recorded as
  // interrupted.
  const std::atomic<bool>* interrupted = nullptr;
};

// Where a resumed run would start, or why it cannot (RunRefused: no log,
// no run of the routine on the workbook, or one that finished). A workbook
// whose contents changed since is only said: --resume refuses it, the
// window asks first (mending the failing row changes the workbook).
struct ResumePoint {
  int fromRow = 0;  // 0: the routine's first row; a query's item (goesOnFromItem)
  RunRecord run;    // the run it goes on from
  bool workbookChanged = false;
};
ResumePoint resumePoint(db::Connection& db, const Routine& routine, const QString& workbookPath);

// Whether a run of the routine that ended can go on from the row after its
// last commit: a routine whose workbook rows are committed in groups.
bool goesOnFromRow(const Routine& routine);
// Whether it goes on from the item after its last commit: a routine whose
// query's items are committed in groups, counted in the order the walk
// gives them. Any other routine keeps all of a run or nothing, and starts
// again from its first row.
bool goesOnFromItem(const Routine& routine);

// Runs a routine as runRoutine() does, with the log: makes the log when the
// database lacks it (telling `notice`, with how to keep a database without
// it), takes the routine's lock (RunRefused at once, naming the run that
// holds it), finds where a resumed run starts (RunRefused when the log has
// no unfinished run of the routine on this workbook, or the workbook has
// changed since), records the run, its progress with each commit, and its
// end. Throws RunError as runRoutine() does, after recording it. First of
// all, with the log or without, it checks the statistics of the indexes the
// routine reads by (checkIndexStatistics, telling `notice`).
int runWithLog(const Routine& routine, const QString& workbookPath, db::Connection& db, FrontEnd& ui,
               RunOptions options, const RunLogRequest& request,
               const std::function<void(const QString&)>& notice);

}  // namespace conversor
