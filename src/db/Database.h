#pragma once

// The target database: our own thin layer over Firebird's client library
// (fbclient, OO API). One Connection attaches at its first statement and
// stays attached; statements are prepared once per connection and reused;
// every run-time value is a bound parameter.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "util/Currency.h"
#include "util/Error.h"

namespace conversor::db {

// A failed attachment or a statement the engine refused; the text is the
// engine's own status text.
class DatabaseError : public Error {
 public:
  using Error::Error;
};

// The attachment is gone (the network, the server's end, a shutdown): no
// later statement on it can go through.
class ConnectionLost : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// A write that met a record another transaction holds, refused at once by a
// transaction that does not wait (startNoWaitTransaction()).
class LockConflict : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

struct ConnectionSettings {
  // A plain file path opens the database with the embedded engine;
  // "host:path" or "host/port:path" reaches a server.
  QString database;
  QString user = QStringLiteral("ZETUSR");
  QString password;  // never printed, logged or shown
  QString role;
  QString charset = QStringLiteral("UTF8");  // the attachment's character set
  int dialect = 3;
};

// The shared transaction descriptor, passed to every transaction start and
// commit. Filled once (transaction 1, read committed) at its first use, safely
// from any thread, and never changed afterwards.
enum class TransactionIsolation : std::uint8_t { xilREADCOMMITTED, xilREPEATABLEREAD, xilDIRTYREAD, xilCUSTOM };
struct TransactionDescriptor {
  std::uint32_t TransactionID = 0;
  std::uint32_t GlobalID = 0;
  TransactionIsolation IsolationLevel = TransactionIsolation::xilREADCOMMITTED;
  std::uint32_t CustomIsolation = 0;
};
const TransactionDescriptor& sharedTransactionDescriptor();

// The client library ends every attachment of the process when it gets
// SIGINT or SIGTERM. A program that stops its own work cleanly on those
// signals (and installs its handlers before its first attachment) calls
// this once, so that the attachments stay until it has done so.
void keepAttachmentsOnSignals();

// A bound parameter. Null binds SQL NULL. A Currency bound to a NUMERIC or
// DECIMAL parameter takes that column's scale by integer arithmetic.
using Param = std::variant<std::nullptr_t, QString, std::int64_t, int, Currency, QDate>;
using Params = std::vector<Param>;

class Connection;
class Snapshot;
struct TableShape;

// What a unit may write (Unit).
enum class UnitWrites : std::uint8_t { Several, One };

// A prepared statement, owned by its Connection's cache. Used like a data set:
// open() positions on the first row; eof() tells whether there is a row;
// next() steps on. Fields are read by name (the alias, else the column's own
// name), without regard to letter case; a null, or a read with no current
// row, gives the empty text or 0; an unknown name throws "Field 'X' not
// found".
// As text: integers plainly; NUMERIC/DECIMAL exact, trailing zeros dropped,
// decimal comma (170,5); dates dd.MM.yyyy; date-times dd.MM.yyyy HH:mm:ss;
// a CHAR with its blanks; a text blob whole.
// A select opened while no transaction is active runs in a transaction of
// its own, ended when the cursor reaches its end or is closed; a commit or
// rollback of the explicit transaction closes the cursors opened in it.
// Re-opening a statement closes its open result first; a second cursor on
// the same text needs a text that differs (the cache is keyed by it).
class Statement {
 public:
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Runs a statement that returns no rows, or one row (INSERT ... RETURNING,
  // EXECUTE PROCEDURE): that row's fields can then be read.
  void execute(const Params& params = {});
  // Runs a select and fetches its first row.
  void open(const Params& params = {});
  // Runs a select that gives exactly one row (an aggregate, a select from
  // RDB$DATABASE) and reads that row with the execution itself: through a
  // server, one round trip in place of two (execute, then fetch), and no
  // cursor left to close. A second row is refused by the engine ("multiple
  // rows in singleton select").
  void openSingleRow(const Params& params = {});
  bool eof() const;
  void next();
  void close();  // closes an open result; the statement stays prepared

  QString text(QStringView field) const;
  std::int64_t integer(QStringView field) const;
  Currency currency(QStringView field) const;
  bool isNull(QStringView field) const;
  // The field's value as a parameter that binds back to that same value
  // (to read a row again where a walk stopped): null for NULL; an integer
  // for a whole-number column; a Currency for a NUMERIC or DECIMAL of at
  // most Currency::kScale decimals whose value fits one; a QDate for a DATE.
  // Anything else is a text the engine converts back exactly (unlike the
  // display text of text()): a NUMERIC of more decimals, or too large for a
  // Currency, with a decimal point; a floating value with all its digits;
  // a TIME or TIMESTAMP as hh:mm:ss.ffff or yyyy-MM-dd hh:mm:ss.ffff; a
  // string or text blob as text() gives it.
  Param value(QStringView field) const;
  // The result's field names (aliases where given), in select order, and a
  // field read as text by its position there.
  QStringList fieldNames() const;
  QString textAt(int index) const;

  const QString& sql() const;
  // Each input marker's type as a block declares it ("VARCHAR(20)
  // CHARACTER SET UTF8", "NUMERIC(18, 2)"), as the engine describes it.
  QStringList inputTypes() const;
  // How the engine will run it ("PLAN HASH (T NATURAL, K NATURAL)"), as
  // the engine words it.
  QString plan() const;

 private:
  friend class Connection;
  friend class Cursor;
  struct Impl;
  explicit Statement(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class Connection {
 public:
  explicit Connection(ConnectionSettings settings);
  ~Connection();  // rolls back an open transaction, then detaches
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const ConnectionSettings& settings() const { return settings_; }
  bool attached() const;
  void attach();  // done by itself at the first statement
  void detach();  // rolls back an open transaction first

  // The prepared statement for this SQL text, prepared at its first use and
  // reused afterwards (the cache is keyed by the text).
  Statement& statement(const QString& sql);
  // Shorthands for a statement used once.
  void execute(const QString& sql, const Params& params = {}) { statement(sql).execute(params); }

  // The placeholder that binds a text to a text blob column, for the
  // statement's text: "?" or a cast of it. A text goes to the engine as
  // UTF8 and its parameter is described in the attachment's set; between
  // blobs of different sets the engine transliterates through a blob
  // filter, which installs and removes its signal handlers on every call
  // (some thirty system calls a value). Cast to a string of the column's
  // own set, the text is transliterated as any string is, and the blob is
  // stored without a filter. The text stays exact either way, and a
  // character the column's set cannot hold is refused either way. The
  // column's set is asked of the database once per attachment; a column it
  // does not know gets "?" (the statement then names it). A string
  // parameter carries fewer characters than a blob (8,191 under a UTF8
  // attachment): a longer text gets "?", and the filter. `marker` stands
  // for the value in place of "?": a block's input (":NOTE").
  QString blobTextPlaceholder(const QString& table, const QString& column, const QString& text,
                              QStringView marker = u"?");

  // Whether the attachment reaches its database through a network (a
  // server), where every statement is a round trip; asked once per
  // attachment.
  bool throughNetwork();

  // The one explicit transaction. Statements run while none is active take
  // effect on their own at once (each in a transaction of its own).
  bool inTransaction() const;
  void startTransaction(const TransactionDescriptor& descriptor = sharedTransactionDescriptor());
  // The one explicit transaction, read only, as a snapshot: every read in it
  // sees the database as it was committed when it started, whatever others
  // commit meanwhile, and every write in it is refused by the engine. Ended
  // by commit() or rollback() like any other.
  void startReadOnlySnapshot();
  // The one explicit transaction, read committed, that is refused at once
  // (LockConflict) where another transaction holds a record it writes,
  // instead of waiting for that transaction to end.
  void startNoWaitTransaction();
  void commit();
  void rollback();

  // Whether what the explicit transaction holds can be trusted: not once a
  // unit could not be taken back (Unit), when part of a unit's work may be
  // in it. Such a transaction is never committed (commit() refuses it as a
  // fault of the caller); a rollback ends it and trusts the connection
  // again.
  bool trustworthy() const;
  // Whether the engine has said the attachment is gone (ConnectionLost),
  // whatever statement, commit or undo heard it: a later error on it may
  // not say so itself. Until the next attachment.
  bool attachmentLost() const;

  // How many statements this connection has prepared so far (savepoints
  // of units not counted): a statement taken again from the cache adds
  // nothing.
  std::uint64_t prepareCount() const;

  // The run whose writes (Write) this connection keeps in the journal of
  // what they replaced; 0: none.
  qint64 journalRun() const { return journalRun_; }
  void setJournalRun(qint64 run) {
    journalRun_ = run;
    journaledBlocks_.clear();
  }

  // The engine's handles, for the database layer's own use.
  struct Handles;
  Handles& handles();
  // The tables' shapes the journal asked of the catalogue, for the
  // database layer's own use; forgotten at each attachment.
  QHash<QString, std::shared_ptr<const TableShape>>& tableShapes() { return tableShapes_; }
  // The blocks of journaled parts, by the part's shape, made once per
  // attachment and run; for the database layer's own use.
  QHash<QString, QString>& journaledBlocks() { return journaledBlocks_; }

 private:
  friend class Unit;
  void beginUnit(UnitWrites writes);
  void endUnit();
  void undoUnit();

  ConnectionSettings settings_;
  std::unique_ptr<Handles> handles_;
  qint64 journalRun_ = 0;
  QHash<QString, std::shared_ptr<const TableShape>> tableShapes_;
  QHash<QString, QString> journaledBlocks_;
};

// A unit of work inside the transaction (a workbook row, a window of rows):
// begun when made, kept by keep(), and undone when it goes unkept, however
// its work ended. A savepoint is set lazily before the unit's first
// statement that may write (a plain select does not), so a unit that sends
// none costs nothing. Units nest (a row buffer's row inside a workbook
// row); an inner unit ends before its outer one. Outside an explicit
// transaction every statement is final at once, so a unit there has
// nothing to take back. A commit in the middle of a unit ends its
// savepoint: its undo then takes back only what followed.
// A unit of UnitWrites::One sends at most one statement that writes (a
// block for several): the engine applies a statement whole or not at all,
// so it needs no savepoint. A second writing statement in it is a fault of
// the caller and is refused before it runs; once its write went through,
// the unit cannot be taken back.
// An undo that fails (the engine refused the rollback to the savepoint, or
// a unit of one write whose write went through) leaves the connection
// untrustworthy (Connection::trustworthy()) until the transaction is
// rolled back.
class Unit {
 public:
  explicit Unit(Connection& db, UnitWrites writes = UnitWrites::Several);
  ~Unit();  // undoes an unkept unit; never throws
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  // Ends the unit keeping its work. Throws what the engine says when it
  // refuses to release a nested savepoint; the unit is ended either way.
  void keep();
  // Ends the unit taking its work back, at once; false when that failed
  // (the connection is then untrustworthy). The destructor does the same.
  bool undo() noexcept;

 private:
  Connection& db_;
  bool open_ = true;
};

// A select's result, walked row by row: opened when made (positioned on the
// first row), closed when it goes, however the walk ends. A throw in the
// middle of a walk leaves no cursor open on the statement nor a
// transaction of the cursor's own behind it; an error in the closing is
// dropped, since the walk's own outcome (or the error that ended it) is the
// one to report. The row's fields are read through it as through the
// statement (cursor->text(u"NAME")). While it lives, its statement is its
// own: opening that statement again would close this cursor's result.
class Cursor {
 public:
  explicit Cursor(Statement& select, const Params& params = {});
  Cursor(Connection& db, const QString& sql, const Params& params = {});
  // Opened in the snapshot, which must outlive the cursor.
  Cursor(Statement& select, Snapshot& snapshot, const Params& params = {});
  ~Cursor();
  Cursor(Cursor&& other) noexcept;
  Cursor& operator=(Cursor&& other) noexcept;
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  bool eof() const { return statement_->eof(); }
  void next() { statement_->next(); }

  const Statement& operator*() const { return *statement_; }
  const Statement* operator->() const { return statement_; }

 private:
  void closeQuietly() noexcept;
  Statement* statement_;  // null once moved from
};

// A read-only transaction beside the explicit one, as a snapshot: the
// selects opened in it (Cursor) see the database as it was committed when
// it started, whatever the explicit transaction then writes, commits or
// rolls back, and several of them see the same database. It writes
// nothing, so it ends quietly when it goes; a detach ends it first.
class Snapshot {
 public:
  explicit Snapshot(Connection& db);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

 private:
  friend class Cursor;
  Connection& db_;
  std::uint64_t id_;
};

// Runs an EXECUTE BLOCK whose statements stand for plain ones: the engine
// names the block's line after its own text, and a refusal here reads as
// the plain statement's did, lock conflicts included.
void executeBlock(Connection& db, const QString& block, const Params& params);

}  // namespace conversor::db
