/*
 * Keeps the tables behind the undo: one holds the journal texts of each run, the other one row per
 * run with its state and its links to other runs. create adds whichever pieces the database lacks,
 * recordRun enters a run, and state reads it back for the undo. forgetBefore drops old texts but
 * leaves the run rows, so that a dropped journal can be told from one never kept. JournalSession
 * ties the connection's journaling to a scope.
 */
#include "routines/UndoJournal.h"

#include <QCoreApplication>

#include "db/Reads.h"

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(UndoJournal)
};

// The text is a blob, however short: the engine packs the whole declared
// width of a string column on every insert, and a journal row is inserted
// for every statement that writes.
const char* const kJournalDefinitions[][2] = {
    {"CONVERSOR_DIARIO", R"(CREATE TABLE CONVERSOR_DIARIO (
       ID           BIGINT NOT NULL,
       EXECUCAO     BIGINT NOT NULL,
       REGISTROS    INTEGER NOT NULL,
       TEXTO        BLOB SUB_TYPE TEXT CHARACTER SET UTF8 NOT NULL,
       CONSTRAINT PK_CONVERSOR_DIARIO PRIMARY KEY (ID)))"},
    {"IX_CONVERSOR_DIARIO_EXECUCAO", "CREATE INDEX IX_CONVERSOR_DIARIO_EXECUCAO ON CONVERSOR_DIARIO (EXECUCAO)"},
    {"CONVERSOR_DIARIO_EXECUCOES", R"(CREATE TABLE CONVERSOR_DIARIO_EXECUCOES (
       EXECUCAO     BIGINT NOT NULL,
       SITUACAO     VARCHAR(20) CHARACTER SET UTF8 NOT NULL,
       CONTINUA_DE  BIGINT,
       DESFEITA_POR BIGINT,
       CONSTRAINT PK_CONVERSOR_DIARIO_EXECUCOES PRIMARY KEY (EXECUCAO)))"},
    {"GEN_CONVERSOR_DIARIO", "CREATE GENERATOR GEN_CONVERSOR_DIARIO"},
};

// The prefix of the name picks the system table to search. Names must be given in upper case, as
// the engine stores unquoted identifiers.
bool pieceExists(db::Connection& db, const QString& name) {
  if (name.startsWith(u"GEN_"))
    return db::hasRow(db, QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"), {name});
  if (name.startsWith(u"IX_"))
    return db::hasRow(db, QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {name});
  return db::hasRow(db, QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {name});
}

}  // namespace

// Looks at the two tables only; a missing index or generator is noticed by create.
bool UndoJournal::exists() {
  return pieceExists(db_, QStringLiteral("CONVERSOR_DIARIO")) &&
         pieceExists(db_, QStringLiteral("CONVERSOR_DIARIO_EXECUCOES"));
}

void UndoJournal::create() {
  QStringList ddl;
  // Each piece is tested on its own, so a partly built journal is completed. The list's order
  // matters: the index needs its table first.
  for (const auto& [name, definition] : kJournalDefinitions)
    if (!pieceExists(db_, QString::fromLatin1(name))) ddl << QString::fromLatin1(definition);
  if (ddl.isEmpty()) return;
  db_.startTransaction();
  try {
    for (const QString& statement : ddl) db_.execute(statement);
    db_.commit();
  } catch (...) {
    if (db_.inTransaction()) db_.rollback();
    throw;
  }
}

void UndoJournal::recordRun(qint64 run, bool kept, qint64 resumedFrom) {
  db_.execute(QStringLiteral("INSERT INTO CONVERSOR_DIARIO_EXECUCOES (EXECUCAO, SITUACAO, CONTINUA_DE) VALUES (?, ?, ?)"),
              {std::int64_t(run), QString::fromLatin1(kept ? kJournalKept : kJournalNotKept),
               resumedFrom > 0 ? db::Param(std::int64_t(resumedFrom)) : db::Param(nullptr)});
}

UndoJournal::RunJournalState UndoJournal::state(qint64 run) {
  RunJournalState result;
  // COALESCE gives 0 for a run that has a row but no journal texts. A run without a row returns
  // the default state below.
  db::Statement& select = db_.statement(QStringLiteral(
      "SELECT SITUACAO, DESFEITA_POR, CONTINUA_DE, (SELECT COALESCE(SUM(D.REGISTROS), 0) FROM CONVERSOR_DIARIO D "
      "WHERE D.EXECUCAO = E.EXECUCAO) AS REGISTROS FROM CONVERSOR_DIARIO_EXECUCOES E WHERE E.EXECUCAO = ?"));
  const db::Cursor cursor(select, {std::int64_t(run)});
  if (cursor.eof()) return result;
  result.state = cursor->text(u"SITUACAO");
  result.records = cursor->integer(u"REGISTROS");
  result.undoneBy = cursor->integer(u"DESFEITA_POR");
  result.resumedFrom = cursor->integer(u"CONTINUA_DE");
  return result;
}

qint64 UndoJournal::forgetBefore(const QString& before) {
  // The text is cast to a day, so a run started on that very day is not before it and keeps its
  // journal.
  const QString runs = QStringLiteral("SELECT ID FROM CONVERSOR_EXECUCOES WHERE INICIO < CAST(? AS DATE)");
  db_.startTransaction();
  try {
    // Counted before the delete, in the same transaction, since the sum is gone afterwards.
    db::Statement& count = db_.statement(QStringLiteral("SELECT COALESCE(SUM(REGISTROS), 0) AS N FROM CONVERSOR_DIARIO WHERE EXECUCAO IN (") +
                                         runs + u')');
    count.openSingleRow({before});
    const qint64 records = count.integer(u"N");
    db_.execute(QStringLiteral("DELETE FROM CONVERSOR_DIARIO WHERE EXECUCAO IN (") + runs + u')', {before});
    // Only runs still marked as kept become forgotten; one already undone, or never journaled,
    // keeps its state.
    db_.execute(QStringLiteral("UPDATE CONVERSOR_DIARIO_EXECUCOES SET SITUACAO = ? WHERE SITUACAO = ? AND EXECUCAO IN (") +
                    runs + u')',
                {QString::fromLatin1(kJournalForgotten), QString::fromLatin1(kJournalKept), before});
    db_.commit();
    return records;
  } catch (...) {
    if (db_.inTransaction()) db_.rollback();
    throw;
  }
}

JournalSession::JournalSession(db::Connection& db, qint64 run) : db_(db) { db_.setJournalRun(run); }

// Sets 0 rather than the number that was there before, so sessions on one connection must not be
// nested.
JournalSession::~JournalSession() { db_.setJournalRun(0); }

}  // namespace conversor
