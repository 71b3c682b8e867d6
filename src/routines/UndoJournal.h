#pragma once

// The journal of what each run replaced, so that a run can be taken back
// (undoRun). It lives beside the run log, made with it and left out with
// it:
//   CONVERSOR_DIARIO             one row per record a run inserted, updated
//                                or deleted, in the order of the writes
//                                (key from GEN_CONVERSOR_DIARIO): the run,
//                                the table, the record's key (its primary
//                                key's columns; none for a table without
//                                one), the operation (I, U, D), and the
//                                values before (U, D) and after (I, U):
//                                of the columns an update changed, of every
//                                column for an insert, a delete, or any
//                                write to a table without a key (whose
//                                record only its values tell apart)
//   CONVERSOR_DIARIO_EXECUCOES   one row per run of the log: whether it kept
//                                a journal, the run it went on from, the
//                                undo that took it back
//   a trigger CD$<table>         on each table the routines write, after
//                                theirs: it writes the record's row of the
//                                journal while the attachment's journal run
//                                is set (JournalSession), and does nothing
//                                otherwise.
// The engine itself writes the journal, in the statement that writes the
// record: a routine does nothing for it, every write is seen whatever form
// it takes (a statement, a block, a window of rows), a run through a server
// pays no round trip for it, and what it holds is what the record became,
// the table's own triggers included. A simulation sets no journal run.
//
// Values are kept as text in one field per record: each column as its name,
// then "-" for NULL or "=" LENGTH ":" VALUE (the length in characters), the
// value as the engine turns it into text and back exactly (a NUMERIC with
// its scale, a date yyyy-mm-dd, a timestamp with its ten-thousandths, a
// CHAR with its blanks, a text blob whole).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "db/Database.h"

namespace conversor {

inline constexpr const char* kJournalKept = "GUARDADO";
inline constexpr const char* kJournalNotKept = "SEM DIARIO";
inline constexpr const char* kJournalUndone = "DESFEITA";
inline constexpr const char* kJournalForgotten = "ESQUECIDO";

// One column's value in the journal: nullopt for NULL.
struct JournalValue {
  QString column;
  std::optional<QString> value;
};
using JournalValues = std::vector<JournalValue>;

// The journal's text of some columns, and back. decodeJournal() throws
// Error on a text that is not one.
QString encodeJournal(const JournalValues& values);
JournalValues decodeJournal(const QString& text);


// A journaled table's columns as the engine describes them, and its
// primary key's columns (none for a table without one).
struct JournalColumn {
  QString name;
  int fieldType = 0;  // RDB$FIELD_TYPE
  bool kept = true;   // false: a binary blob, which the journal does not hold
};
struct TableShape {
  QString table;
  std::vector<JournalColumn> columns;
  QStringList key;
  const JournalColumn* column(const QString& name) const;
};
// Empty columns when the database has no such table.
TableShape tableShape(db::Connection& db, const QString& table);

// The engine's expression that gives a column's value as the journal holds
// it, without its name ("-" or "=LEN:VALUE"): the same text the triggers
// write, so that a record read now compares exactly with the journal.
// `row` is NEW, OLD or a table's alias.
QString journalPiece(const QString& row, const JournalColumn& column);

class UndoJournal {
 public:
  explicit UndoJournal(db::Connection& db) : db_(db) {}

  // Whether the journal's tables are there.
  bool exists();
  // Makes whatever of the journal is missing: its tables, its generator, a
  // trigger on each table the routines write that the database holds, all
  // in one transaction. Throws DatabaseError when the engine refuses (a
  // user who may not add triggers to those tables).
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

  // The tables whose writes the journal keeps.
  static const std::vector<QString>& tables();

 private:
  db::Connection& db_;
};

// While it lives, the writes of this attachment to the journaled tables are
// journaled under `run` (nothing when run is 0).
class JournalSession {
 public:
  JournalSession(db::Connection& db, qint64 run);
  ~JournalSession();  // never throws
  JournalSession(const JournalSession&) = delete;
  JournalSession& operator=(const JournalSession&) = delete;

 private:
  db::Connection& db_;
  bool set_ = false;
};

}  // namespace conversor
