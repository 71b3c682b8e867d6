/*
 * Prepares statements, runs them and steps through their rows. A run closes what an earlier one
 * left, prepares when needed, binds the inputs and then either opens a cursor and fetches its
 * first row or executes at once; both leave the values in outputBuffer and tell in row whether
 * there are any, which eof reads. Outside an explicit transaction a statement gets one of its own,
 * committed when its cursor closes or its execution ends. The open units of work hear of a
 * statement that may write before and after it runs.
 */
#include <ibase.h>

#include <QRegularExpression>
#include <utility>
#include <vector>

#include "db/EngineHandles.h"
#include "db/Reads.h"

namespace conversor::db {

// Without a transaction to prepare in, it starts a short read-only one, calls itself once with
// that and commits it before the prepared statement is returned.
Owned<fb::IStatement> Connection::Handles::prepare(const QByteArray& sql, fb::ITransaction* tra) {
  if (tra != nullptr) {
    return Owned<fb::IStatement>(attachment->prepare(&status.wrapper, tra, static_cast<unsigned>(sql.size()),
                                                     sql.constData(), static_cast<unsigned>(dialect),
                                                     fb::IStatement::PREPARE_PREFETCH_METADATA));
  }
  static const unsigned char readOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                           isc_tpb_rec_version, isc_tpb_wait};
  Owned<fb::ITransaction> own(attachment->startTransaction(&status.wrapper, sizeof readOnly, readOnly));
  Owned<fb::IStatement> prepared = prepare(sql, own.get());
  own->commit(&status.wrapper);
  ended(own);
  return prepared;
}

void Statement::Impl::ensurePrepared() {
  if (statement) return;
  Connection::Handles& h = connection->handles();
  if (!h.attachment) connection->attach();
  Status& st = h.status;
  // Everything is read into locals first and kept only when all of it was
  // read, so a failure leaves the statement unprepared and whole.
  Owned<fb::IStatement> prepared = h.prepare(sqlBytes, h.transaction.get());
  const bool cursorKind = (prepared->getFlags(&st.wrapper) & fb::IStatement::FLAG_HAS_CURSOR) != 0;
  // A plain select writes nothing (ours select from no procedure).
  const bool plainSelect = prepared->getType(&st.wrapper) == isc_info_sql_stmt_select &&
                           sqlBytes.trimmed().left(6).compare("select", Qt::CaseInsensitive) == 0;
  Owned<fb::IMessageMetadata> in(prepared->getInputMetadata(&st.wrapper));
  const unsigned inCount = in->getCount(&st.wrapper);
  std::vector<Slot> slots;
  for (unsigned i = 0; i < inCount; ++i) {
    Slot s;
    s.type = in->getType(&st.wrapper, i);
    s.length = in->getLength(&st.wrapper, i);
    s.scale = in->getScale(&st.wrapper, i);
    s.charset = in->getCharSet(&st.wrapper, i);
    s.subType = in->getSubType(&st.wrapper, i);
    slots.push_back(s);
  }

  Owned<fb::IMessageMetadata> out(prepared->getOutputMetadata(&st.wrapper));
  const unsigned outCount = out->getCount(&st.wrapper);
  std::vector<Column> outColumns;
  QHash<QString, int> outByName;
  QStringList outNames;
  for (unsigned i = 0; i < outCount; ++i) {
    Column c;
    c.type = out->getType(&st.wrapper, i);
    c.subType = out->getSubType(&st.wrapper, i);
    c.scale = out->getScale(&st.wrapper, i);
    c.length = out->getLength(&st.wrapper, i);
    c.charset = out->getCharSet(&st.wrapper, i);
    c.offset = out->getOffset(&st.wrapper, i);
    c.nullOffset = out->getNullOffset(&st.wrapper, i);
    outColumns.push_back(c);
    outNames << QString::fromUtf8(out->getAlias(&st.wrapper, i));
    const QString alias = outNames.back().toUpper();
    if (!outByName.contains(alias)) outByName.insert(alias, static_cast<int>(i));
  }
  // Where an alias hides the column's own name, the name finds it too.
  for (unsigned i = 0; i < outCount; ++i) {
    // For "select COD as ID" the column is found as ID and as COD. The aliases are entered before
    // this loop, so another column whose alias is COD keeps that name.
    const QString name = QString::fromUtf8(out->getField(&st.wrapper, i)).toUpper();
    if (!name.isEmpty() && !outByName.contains(name)) outByName.insert(name, static_cast<int>(i));
  }
  const unsigned outLength = out->getMessageLength(&st.wrapper);

  statement = std::move(prepared);
  hasCursor = cursorKind;
  // The test wants the text to begin with select, so a query beginning with WITH counts as one
  // that may write, and open units set their savepoints for it.
  readsOnly = plainSelect;
  declaredInput = std::move(in);
  declaredSlots = std::move(slots);
  input.reset();
  boundSlots.clear();
  output = std::move(out);
  columns = std::move(outColumns);
  byName = std::move(outByName);
  names = std::move(outNames);
  outputBuffer.assign(outLength, 0);
  ++h.prepares;
}

// The cursor goes first, while its statement still stands. With statement empty afterwards, the
// next ensurePrepared prepares anew.
void Statement::Impl::releaseHandles() noexcept {
  closeCursorQuietly();
  input.reset();
  declaredInput.reset();
  output.reset();
  statement.reset();
  boundSlots.clear();
  row = false;
}

// The members are emptied into locals before the engine is called, so a close that throws leaves
// nothing half closed to a later call, and closing twice does no harm. The cursor's own
// transaction is committed after the cursor is closed; inside an explicit transaction there is
// none to commit.
void Statement::Impl::closeCursor() {
  row = false;
  Connection::Handles& h = handles();
  Owned<fb::IResultSet> closing = std::move(cursor);
  // A failed close leaves the cursor's own transaction to its owner here,
  // which rolls it back.
  Owned<fb::ITransaction> own = std::move(ownTransaction);
  cursorTransaction = nullptr;
  if (closing) {
    closing->close(&h.status.wrapper);
    ended(closing);
  }
  if (own) h.commitOwn(own);
}

void Statement::Impl::closeCursorQuietly() noexcept {
  try {
    closeCursor();
  } catch (...) {
  }
}

void Statement::Impl::run(const Params& params, bool singleRow, bool executeOnly, fb::ITransaction* within) {
  Connection::Handles& h = handles();
  try {
    closeCursor();
    ensurePrepared();
    // One row of a select: through a network the engine's singleton execute
    // brings it back with the execution, a round trip saved; embedded a
    // cursor costs less (the singleton execute raises and catches an
    // exception of the engine's own on every call). A cursor that gives no
    // row or a second one leaves the answer to the singleton execute.
    if (singleRow && hasCursor && !executeOnly && !connection->throughNetwork()) {
      run(params);
      if (!row) return run(params, true, true);
      // The second fetch may write over outputBuffer, so the first row is set aside. With one row
      // in the result, that fetch finds the end, closes the cursor and sets row to false; the copy
      // and row are then put back. With two rows, row stays true and the statement runs again as a
      // singleton.
      const std::vector<unsigned char> first = outputBuffer;
      fetch();
      if (row) return run(params, true, true);
      outputBuffer = first;
      row = true;
      return;
    }
    bind(params);
    fb::IMessageMetadata* in = declaredSlots.empty() ? nullptr : input.get();
    void* inBuffer = declaredSlots.empty() ? nullptr : inputBuffer.data();
    // Called after bind, so an input that cannot be bound fails before a savepoint is set.
    h.beforeStatement(readsOnly);
    // Outside the explicit transaction the statement runs in one of its
    // own; its owner rolls it back on any failure before it is ended.
    Owned<fb::ITransaction> own;
    if (within == nullptr && !h.transaction) own = h.start(sharedTransactionDescriptor());
    // A transaction handed in comes first, then the statement's own, then the explicit one.
    fb::ITransaction* tra = within != nullptr ? within : own ? own.get() : h.transaction.get();
    if (hasCursor && !singleRow) {
      cursor.reset(statement->openCursor(&h.status.wrapper, tra, in, inBuffer, output.get(), 0));
      cursorTransaction = tra;
      ownTransaction = std::move(own);  // from here on the cursor's closing ends it
      try {
        fetch();
      } catch (...) {
        // Without this the cursor and its own transaction would stay open after a failed first
        // fetch.
        closeCursorQuietly();
        throw;
      }
    } else {
      statement->execute(&h.status.wrapper, tra, in, inBuffer, columns.empty() ? nullptr : output.get(),
                         columns.empty() ? nullptr : outputBuffer.data());
      if (own) h.commitOwn(own);
      // An INSERT with RETURNING leaves its row in outputBuffer, so eof is false; a plain INSERT
      // has no columns and eof is true.
      row = !columns.empty();
    }
    if (!readsOnly) h.afterWrite();
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

void Statement::Impl::fetch() {
  Connection::Handles& h = handles();
  // After a singleton execute a row is held with no cursor behind it; the next step ends the
  // result here.
  if (cursor == nullptr) {
    row = false;
    return;
  }
  const int result = cursor->fetchNext(&h.status.wrapper, outputBuffer.data());
  row = result == fb::IStatus::RESULT_OK;
  // The last row read: the cursor and a transaction of its own end here.
  if (!row) closeCursor();
}

Statement::Statement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Statement::~Statement() { impl_->releaseHandles(); }

void Statement::execute(const Params& params) { impl_->run(params); }

void Statement::open(const Params& params) { impl_->run(params); }

void Statement::openSingleRow(const Params& params) { impl_->run(params, true); }

bool Statement::eof() const { return !impl_->row; }

void Statement::next() {
  try {
    impl_->fetch();
  } catch (const fb::FbException& e) {
    // Closed before the error goes on, so that the cursor's own transaction does not stay open.
    impl_->closeCursorQuietly();
    impl_->handles().raise(e);
  }
}

void Statement::close() {
  try {
    impl_->closeCursor();
  } catch (const fb::FbException& e) {
    impl_->handles().raise(e);
  }
}

const QString& Statement::sql() const { return impl_->sql; }

QStringList Statement::inputTypes() const {
  impl_->ensurePrepared();
  if (!impl_->inputTypes.isEmpty() || impl_->declaredSlots.empty()) return impl_->inputTypes;
  QStringList& types = impl_->inputTypes;
  for (const Slot& slot : impl_->declaredSlots) {
    // A scale of -2 on a SQL_LONG gives NUMERIC(9, 2), a scale of 0 gives INTEGER.
    const auto numeric = [&slot](int precision, const char* whole) {
      return slot.scale < 0 ? QStringLiteral("NUMERIC(%1, %2)").arg(precision).arg(-slot.scale) : QString::fromLatin1(whole);
    };
    const auto characters = [this, &slot]() {
      // The engine gives the length in bytes and a declaration wants characters: 400 bytes in a
      // set of 4 bytes a character give 100. The low byte of charset is the set's number. A set
      // not found counts as NONE with one byte a character, and max keeps the divisor from being
      // 0.
      const std::optional<QStringList> set = firstTexts(
          *impl_->connection,
          QStringLiteral("select trim(RDB$CHARACTER_SET_NAME) as NAME, RDB$BYTES_PER_CHARACTER as BYTES from "
                         "RDB$CHARACTER_SETS where RDB$CHARACTER_SET_ID = ?"),
          {std::int64_t(slot.charset & 0xFF)}, {u"NAME", u"BYTES"});
      const int bytes = set ? std::max(set->at(1).toInt(), 1) : 1;
      return std::pair<QString, int>(set ? set->at(0) : QStringLiteral("NONE"), int(slot.length) / bytes);
    };
    // The lowest bit of the engine's type code marks a nullable input and is masked off: 452 and
    // 453 both match SQL_TEXT.
    switch (slot.type & ~1U) {
      case SQL_VARYING:
      case SQL_TEXT: {
        const auto [set, length] = characters();
        types << QStringLiteral("%1(%2) CHARACTER SET %3")
                     .arg(slot.type == SQL_TEXT || slot.type == SQL_TEXT + 1 ? u"CHAR" : u"VARCHAR")
                     .arg(std::max(length, 1))
                     .arg(set);
        break;
      }
      case SQL_SHORT: types << numeric(4, "SMALLINT"); break;
      case SQL_LONG: types << numeric(9, "INTEGER"); break;
      case SQL_INT64: types << numeric(18, "BIGINT"); break;
      case SQL_FLOAT: types << QStringLiteral("FLOAT"); break;
      case SQL_DOUBLE: types << QStringLiteral("DOUBLE PRECISION"); break;
      case SQL_TYPE_DATE: types << QStringLiteral("DATE"); break;
      case SQL_TYPE_TIME: types << QStringLiteral("TIME"); break;
      case SQL_TIMESTAMP: types << QStringLiteral("TIMESTAMP"); break;
      case SQL_BOOLEAN: types << QStringLiteral("BOOLEAN"); break;
      case SQL_BLOB:
        types << (slot.subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT CHARACTER SET %1").arg(characters().first)
                                    : QStringLiteral("BLOB SUB_TYPE %1").arg(slot.subType));
        break;
      default: throw DatabaseError(QStringLiteral("An input of this type cannot be declared in a block: %1").arg(slot.type));
    }
  }
  return types;
}

// Nothing is prepared here, so the statement must have been run or prepared before. Where the
// engine gives no plan the answer is an empty text.
QString Statement::plan() const {
  Connection::Handles& h = impl_->handles();
  try {
    const char* plan = impl_->statement->getPlan(&h.status.wrapper, false);
    return plan != nullptr ? QString::fromUtf8(plan).trimmed() : QString();
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

namespace {

// Only a position at the end of the message goes: "X; At block line: 5, col: 3" becomes "X".
QString withoutBlockPosition(const QString& message) {
  static const QRegularExpression position(QStringLiteral("; At block line: \\d+, col: \\d+$"));
  return QString(message).remove(position);
}

}  // namespace

void executeBlock(Connection& db, const QString& block, const Params& params) {
  try {
    db.statement(block).execute(params);
  } catch (const LockConflict& e) {
    // Rethrown as the same type, so that a caller can still tell a lock conflict from other
    // database errors.
    throw LockConflict(withoutBlockPosition(e.message()));
  } catch (const DatabaseError& e) {
    throw DatabaseError(withoutBlockPosition(e.message()));
  }
}

}  // namespace conversor::db
