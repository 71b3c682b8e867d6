#pragma once

// The journal of what each run replaced, so that a run can be taken back
// (undoRun). It lives beside the run log, made with it and left out with
// it:
//   CONVERSOR_DIARIO             the records each write of a run changed,
//                                as the database layer keeps them
//                                (db/Journal.h): one row per statement
//                                that wrote (a row's part, a window's
//                                row), in the order of the writes (key
//                                from GEN_CONVERSOR_DIARIO), with the run
//                                and how many records its text holds
//   CONVERSOR_DIARIO_EXECUCOES   one row per run of the log: whether it kept
//                                a journal, the run it went on from, the
//                                undo that took it back
// A routine does nothing for it: while a run keeps one (JournalSession),
// the connection sends every write in the form that keeps what it
// replaced, in the same statement. A simulation keeps none.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "db/Database.h"
#include "db/Journal.h"

namespace conversor {

using db::JournalValue;
using db::JournalValues;
using db::JournalColumn;
using db::TableShape;
using db::decodeJournal;
using db::encodeJournal;
using db::journalPiece;
using db::tableShape;

inline constexpr const char* kJournalKept = "GUARDADO";
inline constexpr const char* kJournalNotKept = "SEM DIARIO";
inline constexpr const char* kJournalUndone = "DESFEITA";
inline constexpr const char* kJournalForgotten = "ESQUECIDO";

class UndoJournal {
 public:
  explicit UndoJournal(db::Connection& db) : db_(db) {}

  // Whether the journal's tables are there.
  bool exists();
  // Makes whatever of the journal is missing: its tables and its
  // generator, in one transaction. Throws DatabaseError when the engine
  // refuses.
  void create();
  // Records whether run `run` keeps a journal, and the run it goes on from
  // (0: none).
  void recordRun(qint64 run, bool kept, qint64 resumedFrom);
  // What the journal says of a run: its state (kJournal...; empty when the
  // run has none recorded), the number of records it holds, the run that
  // undid it.
  struct RunJournalState {
    QString state;
    qint64 records = 0;
    qint64 undoneBy = 0;
    qint64 resumedFrom = 0;
  };
  RunJournalState state(qint64 run);
  // Drops the records of the runs started before `before` (yyyy-MM-dd),
  // marking them forgotten: they can no longer be undone. Returns how many
  // records went.
  qint64 forgetBefore(const QString& before);

 private:
  db::Connection& db_;
};

// While it lives, the connection's writes are journaled under `run`
// (nothing when run is 0).
class JournalSession {
 public:
  JournalSession(db::Connection& db, qint64 run);
  ~JournalSession();
  JournalSession(const JournalSession&) = delete;
  JournalSession& operator=(const JournalSession&) = delete;

 private:
  db::Connection& db_;
};

}  // namespace conversor
