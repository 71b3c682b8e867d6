#pragma once

// The engine's handles behind a Connection and its Statements, shared by
// the database layer's own sources: the connection, the transaction and its
// units, statements and their parameters, the reading of fields, cursors and
// snapshots each live in a file of their own. Not for use outside src/db.

#include <firebird/Interface.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "db/Charsets.h"
#include "db/Database.h"
#include "db/FirebirdSupport.h"

namespace conversor::db {

namespace fb = Firebird;

namespace detail {

// The database layer's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Database)
};

constexpr unsigned kMaxVarcharBytes = 32765;

// The kind of a bound value, as the input message describes it.
struct Slot {
  unsigned type = 0;
  unsigned length = 0;
  int scale = 0;
  unsigned charset = 0;
  int subType = 0;
  bool operator==(const Slot&) const = default;
};

// How a text reaches a text blob column without a blob filter: a cast to a
// string of the column's set, for texts of at most so many characters; no
// cast where none is needed.
struct BlobTextCast {
  QString type;  // the string type a value is cast to; empty: none
  qsizetype maxCharacters = 0;
};

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------
// The connection's handles

struct Connection::Handles {
  // Declared in the order they are made: members go in the reverse one, so
  // statements are released before their transaction and attachment.
  Status status;
  Owned<fb::IProvider> provider;
  Owned<fb::IAttachment> attachment;
  Owned<fb::ITransaction> transaction;  // the one explicit transaction
  // The snapshots beside it (Snapshot), by their number.
  std::map<std::uint64_t, Owned<fb::ITransaction>> snapshots;
  std::uint64_t snapshotsMade = 0;
  unsigned charset = kCharsetUtf8;      // the attachment's, as the engine reports it
  int dialect = 3;
  std::uint64_t prepares = 0;

  // Units of work, innermost last.
  struct Unit {
    bool oneWrite = false;   // UnitWrites::One: no savepoint
    bool savepoint = false;  // its savepoint is set
    bool wrote = false;      // a One unit's write went through
  };
  std::vector<Unit> units;
  bool trustworthy = true;  // false once a unit could not be taken back
  mutable bool attachmentLost = false;  // the engine said the attachment is gone
  // A transaction's end ends every savepoint, and makes every write final;
  // the next transaction holds nothing of a unit not taken back.
  void unitsEnded() {
    for (Unit& unit : units) unit.savepoint = unit.wrote = false;
    trustworthy = true;
  }
  // Per nesting depth: SAVEPOINT, RELEASE SAVEPOINT ... ONLY, ROLLBACK TO
  // SAVEPOINT; prepared once.
  std::vector<std::array<Owned<fb::IStatement>, 3>> unitStatements;

  std::array<QByteArray, 4> tpbs;  // built once per isolation level
  TextDecoders decoders;

  std::unordered_map<QString, std::unique_ptr<Statement>> cache;
  QHash<QString, BlobTextCast> blobPlaceholders;  // by "TABLE.COLUMN"
  std::optional<bool> throughNetwork;  // asked of the attachment once

  fb::IStatus* raw() { return status.raw(); }

  // The engine's text comes in the attachment's character set (a refused
  // key value quotes the value).
  DatabaseError failure(const fb::FbException& error) const {
    return DatabaseError(errorText(error.getStatus(), charset));
  }
  // The same, telling a record held by another transaction apart.
  [[noreturn]] void raise(const fb::FbException& error) const;
  static bool lostAttachment(fb::IStatus* status);
  static bool heldRecord(fb::IStatus* status);

  const QByteArray& tpb(const TransactionDescriptor& descriptor);
  Owned<fb::ITransaction> start(const TransactionDescriptor& descriptor);
  // Read only with concurrency: the engine keeps the versions of records
  // as they were at the start for this transaction, so a long report reads
  // one consistent picture while others write.
  Owned<fb::ITransaction> startSnapshot();
  // Commits a transaction of a single statement; on failure its owner
  // rolls it back as it goes, and the commit's error goes on.
  void commitOwn(Owned<fb::ITransaction>& tra);

  // The engine prepares inside a transaction; outside the explicit one a
  // read-only transaction of its own does (cheap: nothing to write back).
  Owned<fb::IStatement> prepare(const QByteArray& sql, fb::ITransaction* tra);

  // The savepoints of the open units are set just before the first
  // statement that may write inside them, outermost first: a read leaves
  // nothing to take back. A unit of one write sets none, and refuses a
  // second before it runs.
  void beforeStatement(bool readsOnly);
  void afterWrite();
  fb::IStatement* unitStatement(std::size_t depth, int which);

  void closeCursorsOf(fb::ITransaction* tra) noexcept;
  void releaseStatements() noexcept;
};

// ---------------------------------------------------------------------------
// Statement

struct Statement::Impl {
  Connection* connection = nullptr;
  QString sql;
  QByteArray sqlBytes;

  Owned<fb::IStatement> statement;
  bool hasCursor = false;
  bool readsOnly = false;  // a plain select: no unit's savepoint needed before it

  // Input: the statement's own description, and the one built for the
  // kinds of the values bound last.
  Owned<fb::IMessageMetadata> declaredInput;
  Owned<fb::IMessageMetadata> input;
  std::vector<Slot> declaredSlots;
  std::vector<Slot> boundSlots;
  std::vector<unsigned char> inputBuffer;
  QStringList inputTypes;  // as a block declares them; made at the first ask

  // Output.
  struct Column {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
  };
  Owned<fb::IMessageMetadata> output;
  std::vector<Column> columns;
  QHash<QString, int> byName;
  QStringList names;
  std::vector<unsigned char> outputBuffer;

  Owned<fb::IResultSet> cursor;
  // The transaction the cursor reads in: the explicit one, or one of the
  // cursor's own (held in ownTransaction), ended when the cursor is closed.
  fb::ITransaction* cursorTransaction = nullptr;
  Owned<fb::ITransaction> ownTransaction;
  bool row = false;

  Connection::Handles& handles() const { return connection->handles(); }

  void ensurePrepared();
  void releaseHandles() noexcept;
  void closeCursor();
  void closeCursorQuietly() noexcept;
  void bind(const Params& params);
  // singleRow: openSingleRow; executeOnly: through the engine's singleton
  // execute whatever the connection.
  // within: the transaction a cursor reads in, a snapshot's.
  void run(const Params& params, bool singleRow = false, bool executeOnly = false,
           fb::ITransaction* within = nullptr);
  void fetch();
  const Column* column(QStringView field) const;
  const unsigned char* data(const Column& c) const { return outputBuffer.data() + c.offset; }
  bool columnIsNull(const Column& c) const {
    return !row || *reinterpret_cast<const short*>(outputBuffer.data() + c.nullOffset) != 0;
  }
  std::int64_t scaledValue(const Column& c) const;
  double floatingValue(const Column& c) const;
  QString blobText(const Column& c) const;
  QString columnText(const Column& c) const;
};

}  // namespace conversor::db
