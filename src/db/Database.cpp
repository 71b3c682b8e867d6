#include <QCoreApplication>
#include "db/Database.h"
#include "util/Decimal.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "db/Charsets.h"
#include "db/FirebirdSupport.h"

namespace conversor::db {

namespace fb = Firebird;
using namespace detail;

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Database)
};

constexpr unsigned kMaxVarcharBytes = 32765;

// A scaled integer as exact decimal text: trailing zeros dropped, the
// locale's decimal comma, no grouping.
QString scaledText(std::int64_t value, int decimals) {
  if (decimals <= 0) return QString::number(value);
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const auto power = static_cast<std::uint64_t>(decimal::kPowersOfTen[decimals]);
  std::uint64_t fraction = magnitude % power;
  QString result;
  if (negative) result += u'-';
  result += QString::number(static_cast<qulonglong>(magnitude / power));
  if (fraction != 0) {
    while (fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    result += u',';
    result += QStringLiteral("%1").arg(static_cast<qulonglong>(fraction), decimals, 10, QLatin1Char('0'));
  }
  return result;
}


QString doubleText(double value) {
  QString text = QString::number(value, 'g', 15);
  text.replace(u'.', u',');
  return text;
}

// The kind of a bound value, as the input message describes it.
struct Slot {
  unsigned type = 0;
  unsigned length = 0;
  int scale = 0;
  unsigned charset = 0;
  int subType = 0;
  bool operator==(const Slot&) const = default;
};

bool isScaledInteger(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }

// How a text reaches a text blob column without a blob filter: a cast to a
// string of the column's set, for texts of at most so many characters; no
// cast where none is needed.
struct BlobTextCast {
  QString type;  // the string type a value is cast to; empty: none
  qsizetype maxCharacters = 0;
};

}  // namespace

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
  [[noreturn]] void raise(const fb::FbException& error) const {
    if (heldRecord(error.getStatus())) throw LockConflict(errorText(error.getStatus(), charset));
    if (lostAttachment(error.getStatus())) {
      attachmentLost = true;
      throw ConnectionLost(errorText(error.getStatus(), charset));
    }
    throw failure(error);
  }
  static bool lostAttachment(fb::IStatus* status) {
    static constexpr ISC_STATUS kLost[] = {isc_network_error,      isc_net_read_err, isc_net_write_err,
                                           isc_lost_db_connection, isc_conn_lost,    isc_shutdown,
                                           isc_att_shutdown,       isc_shutinprog,   isc_net_server_shutdown};
    for (const ISC_STATUS* code = status->getErrors(); code[0] == isc_arg_gds; code += 2) {
      if (std::find(std::begin(kLost), std::end(kLost), code[1]) != std::end(kLost)) return true;
      while (code[2] != isc_arg_end && code[2] != isc_arg_gds) code += 2;
    }
    return false;
  }
  static bool heldRecord(fb::IStatus* status) {
    for (const ISC_STATUS* code = status->getErrors(); code[0] == isc_arg_gds; code += 2) {
      if (code[1] == isc_lock_conflict || code[1] == isc_update_conflict || code[1] == isc_deadlock) return true;
      // Skip the arguments of this code up to the next one.
      while (code[2] != isc_arg_end && code[2] != isc_arg_gds) code += 2;
    }
    return false;
  }

  const QByteArray& tpb(const TransactionDescriptor& descriptor) {
    auto& bytes = tpbs[static_cast<std::size_t>(descriptor.IsolationLevel)];
    if (bytes.isEmpty()) {
      XpbBuilder builder(status, fb::IXpbBuilder::TPB);
      builder->insertTag(&status.wrapper, isc_tpb_write);
      if (descriptor.IsolationLevel == TransactionIsolation::xilREPEATABLEREAD) {
        builder->insertTag(&status.wrapper, isc_tpb_concurrency);
      } else {
        // Firebird reads no uncommitted data; every other level is read
        // committed with the newest committed version of a record.
        builder->insertTag(&status.wrapper, isc_tpb_read_committed);
        builder->insertTag(&status.wrapper, isc_tpb_rec_version);
      }
      builder->insertTag(&status.wrapper, isc_tpb_wait);
      bytes = builder.bytes();
    }
    return bytes;
  }

  Owned<fb::ITransaction> start(const TransactionDescriptor& descriptor) {
    const QByteArray& bytes = tpb(descriptor);
    return Owned<fb::ITransaction>(attachment->startTransaction(
        &status.wrapper, static_cast<unsigned>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData())));
  }

  // Read only with concurrency: the engine keeps the versions of records
  // as they were at the start for this transaction, so a long report reads
  // one consistent picture while others write.
  Owned<fb::ITransaction> startSnapshot() {
    static const unsigned char kSnapshot[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
    return Owned<fb::ITransaction>(attachment->startTransaction(&status.wrapper, sizeof kSnapshot, kSnapshot));
  }

  // Commits a transaction of a single statement; on failure its owner
  // rolls it back as it goes, and the commit's error goes on.
  void commitOwn(Owned<fb::ITransaction>& tra) {
    tra->commit(&status.wrapper);
    ended(tra);
  }

  // The engine prepares inside a transaction; outside the explicit one a
  // read-only transaction of its own does (cheap: nothing to write back).
  Owned<fb::IStatement> prepare(const QByteArray& sql, fb::ITransaction* tra) {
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

  // The savepoints of the open units are set just before the first
  // statement that may write inside them, outermost first: a read leaves
  // nothing to take back. A unit of one write sets none, and refuses a
  // second before it runs.
  void beforeStatement(bool readsOnly) {
    if (!transaction || readsOnly) return;
    for (std::size_t depth = 0; depth < units.size(); ++depth) {
      Unit& unit = units[depth];
      if (unit.oneWrite) {
        if (unit.wrote) throw std::logic_error("a unit of one write sends a second statement that writes");
      } else if (!unit.savepoint) {
        unitStatement(depth, 0)->execute(&status.wrapper, transaction.get(), nullptr, nullptr, nullptr, nullptr);
        unit.savepoint = true;
      }
    }
  }
  void afterWrite() {
    for (Unit& unit : units)
      if (unit.oneWrite && transaction) unit.wrote = true;
  }

  fb::IStatement* unitStatement(std::size_t depth, int which) {
    while (unitStatements.size() <= depth) unitStatements.emplace_back();
    Owned<fb::IStatement>& slot = unitStatements[depth][static_cast<std::size_t>(which)];
    if (!slot) {
      const QByteArray name = "CONVERSOR_UNIT_" + QByteArray::number(static_cast<qulonglong>(depth));
      const QByteArray sql = which == 0   ? "SAVEPOINT " + name
                             : which == 1 ? "RELEASE SAVEPOINT " + name + " ONLY"
                                          : "ROLLBACK TO SAVEPOINT " + name;
      slot = prepare(sql, transaction.get());
    }
    return slot.get();
  }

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
    const QString name = QString::fromUtf8(out->getField(&st.wrapper, i)).toUpper();
    if (!name.isEmpty() && !outByName.contains(name)) outByName.insert(name, static_cast<int>(i));
  }
  const unsigned outLength = out->getMessageLength(&st.wrapper);

  statement = std::move(prepared);
  hasCursor = cursorKind;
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

void Statement::Impl::releaseHandles() noexcept {
  closeCursorQuietly();
  input.reset();
  declaredInput.reset();
  output.reset();
  statement.reset();
  boundSlots.clear();
  row = false;
}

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

void Statement::Impl::bind(const Params& params) {
  Connection::Handles& h = handles();
  Status& st = h.status;
  if (params.size() != declaredSlots.size()) {
    throw DatabaseError(QStringLiteral("The statement takes %1 parameter(s), %2 given: %3")
                            .arg(declaredSlots.size())
                            .arg(params.size())
                            .arg(sql));
  }
  if (params.empty()) return;

  // The kind each value is sent as; a null keeps the kind the slot has.
  std::vector<Slot> wanted = boundSlots.empty() ? declaredSlots : boundSlots;
  std::vector<QByteArray> texts(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Slot& declared = declaredSlots[i];
    Slot& slot = wanted[i];
    const Param& param = params[i];
    if (const auto* text = std::get_if<QString>(&param)) {
      // Sent as UTF8 whatever the attachment's set: the engine converts it
      // into the parameter's declared set (the attachment's, or under NONE
      // the column's) and refuses a character that set cannot hold
      // ("Cannot transliterate ..."), so nothing is replaced by '?' on the
      // way, and no encoder of our own is needed.
      texts[i] = text->toUtf8();
      if (texts[i].size() > kMaxVarcharBytes) {
        throw DatabaseError(QStringLiteral("A text of %1 bytes is too long for a parameter").arg(texts[i].size()));
      }
      const auto needed = static_cast<unsigned>(texts[i].size());
      if (slot.type != SQL_VARYING || slot.charset != kCharsetUtf8 || slot.length < needed) {
        unsigned length = needed;
        if ((declared.type == SQL_VARYING || declared.type == SQL_TEXT) && declared.length > length) {
          length = declared.length;
        }
        slot = Slot{SQL_VARYING, std::max(length, 1u), 0, kCharsetUtf8, 0};
      }
    } else if (std::holds_alternative<std::int64_t>(param) || std::holds_alternative<int>(param)) {
      slot = Slot{SQL_INT64, 8, 0, 0, 0};
    } else if (std::holds_alternative<Currency>(param)) {
      const bool numeric = isScaledInteger(declared.type) && declared.scale < 0;
      slot = Slot{SQL_INT64, 8, numeric ? declared.scale : -Currency::kScale, 0, 0};
    } else if (const auto* date = std::get_if<QDate>(&param)) {
      if (date->isValid()) slot = Slot{SQL_TYPE_DATE, 4, 0, 0, 0};
    }
  }

  if (!input || wanted != boundSlots) {
    Owned<fb::IMetadataBuilder> builder(declaredInput->getBuilder(&st.wrapper));
    for (unsigned i = 0; i < wanted.size(); ++i) {
      const Slot& s = wanted[i];
      if (s == declaredSlots[i]) continue;
      builder->setType(&st.wrapper, i, s.type | 1);
      builder->setSubType(&st.wrapper, i, s.subType);
      builder->setLength(&st.wrapper, i, s.length);
      builder->setCharSet(&st.wrapper, i, s.charset);
      builder->setScale(&st.wrapper, i, s.scale);
    }
    Owned<fb::IMessageMetadata> built(builder->getMetadata(&st.wrapper));
    const unsigned length = built->getMessageLength(&st.wrapper);
    input = std::move(built);
    boundSlots = wanted;
    inputBuffer.assign(length, 0);
  }

  for (unsigned i = 0; i < params.size(); ++i) {
    unsigned char* field = inputBuffer.data() + input->getOffset(&st.wrapper, i);
    auto* nullFlag = reinterpret_cast<short*>(inputBuffer.data() + input->getNullOffset(&st.wrapper, i));
    const Param& param = params[i];
    const Slot& s = boundSlots[i];
    *nullFlag = 0;
    if (std::holds_alternative<std::nullptr_t>(param)) {
      *nullFlag = -1;
    } else if (std::holds_alternative<QString>(param)) {
      const auto length = static_cast<unsigned short>(texts[i].size());
      std::memcpy(field, &length, sizeof length);
      std::memcpy(field + sizeof length, texts[i].constData(), length);
    } else if (const auto* number = std::get_if<std::int64_t>(&param)) {
      std::memcpy(field, number, sizeof *number);
    } else if (const auto* small = std::get_if<int>(&param)) {
      const std::int64_t value = *small;
      std::memcpy(field, &value, sizeof value);
    } else if (const auto* currency = std::get_if<Currency>(&param)) {
      const std::int64_t value = currency->toScaled(-s.scale);
      std::memcpy(field, &value, sizeof value);
    } else if (const auto* date = std::get_if<QDate>(&param)) {
      if (!date->isValid()) {
        *nullFlag = -1;
      } else {
        const ISC_DATE value = master()->getUtilInterface()->encodeDate(
            static_cast<unsigned>(date->year()), static_cast<unsigned>(date->month()),
            static_cast<unsigned>(date->day()));
        std::memcpy(field, &value, sizeof value);
      }
    }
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
    h.beforeStatement(readsOnly);
    // Outside the explicit transaction the statement runs in one of its
    // own; its owner rolls it back on any failure before it is ended.
    Owned<fb::ITransaction> own;
    if (within == nullptr && !h.transaction) own = h.start(sharedTransactionDescriptor());
    fb::ITransaction* tra = within != nullptr ? within : own ? own.get() : h.transaction.get();
    if (hasCursor && !singleRow) {
      cursor.reset(statement->openCursor(&h.status.wrapper, tra, in, inBuffer, output.get(), 0));
      cursorTransaction = tra;
      ownTransaction = std::move(own);  // from here on the cursor's closing ends it
      try {
        fetch();
      } catch (...) {
        closeCursorQuietly();
        throw;
      }
    } else {
      statement->execute(&h.status.wrapper, tra, in, inBuffer, columns.empty() ? nullptr : output.get(),
                         columns.empty() ? nullptr : outputBuffer.data());
      if (own) h.commitOwn(own);
      row = !columns.empty();
    }
    if (!readsOnly) h.afterWrite();
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

void Statement::Impl::fetch() {
  Connection::Handles& h = handles();
  if (cursor == nullptr) {
    row = false;
    return;
  }
  const int result = cursor->fetchNext(&h.status.wrapper, outputBuffer.data());
  row = result == fb::IStatus::RESULT_OK;
  // The last row read: the cursor and a transaction of its own end here.
  if (!row) closeCursor();
}

const Statement::Impl::Column* Statement::Impl::column(QStringView field) const {
  const auto found = byName.constFind(field.toString().toUpper());
  if (found == byName.cend()) {
    throw DatabaseError(QStringLiteral("Field '%1' not found").arg(field.toString()));
  }
  return &columns[static_cast<std::size_t>(found.value())];
}

double Statement::Impl::floatingValue(const Column& c) const {
  if (c.type == SQL_FLOAT) {
    float f;
    std::memcpy(&f, data(c), sizeof f);
    return f;
  }
  double v;
  std::memcpy(&v, data(c), sizeof v);
  return v;
}

std::int64_t Statement::Impl::scaledValue(const Column& c) const {
  const unsigned char* p = data(c);
  switch (c.type) {
    case SQL_SHORT: {
      std::int16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case SQL_LONG: {
      std::int32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    default: {
      std::int64_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
  }
}

QString Statement::Impl::blobText(const Column& c) const {
  Connection::Handles& h = handles();
  fb::ITransaction* tra = cursorTransaction != nullptr ? cursorTransaction : h.transaction.get();
  if (tra == nullptr) throw DatabaseError(QStringLiteral("A blob cannot be read after its transaction has ended"));
  ISC_QUAD id;
  std::memcpy(&id, data(c), sizeof id);
  try {
    Owned<fb::IBlob> blob(h.attachment->openBlob(&h.status.wrapper, tra, &id, 0, nullptr));
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
      unsigned got = 0;
      const int result = blob->getSegment(&h.status.wrapper, sizeof chunk, chunk, &got);
      if (result != fb::IStatus::RESULT_OK && result != fb::IStatus::RESULT_SEGMENT) break;
      bytes.append(chunk, got);
    }
    blob->close(&h.status.wrapper);
    ended(blob);
    if (c.subType == 1) return h.decoders.decode(c.charset, bytes.constData(), bytes.size());
    return QString::fromLatin1(bytes);
  } catch (const fb::FbException& e) {
    throw h.failure(e);
  }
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

// ---------------------------------------------------------------------------
// Cursor

Cursor::Cursor(Statement& select, const Params& params) : statement_(&select) { select.open(params); }

Cursor::Cursor(Connection& db, const QString& sql, const Params& params) : Cursor(db.statement(sql), params) {}

Cursor::Cursor(Statement& select, Snapshot& snapshot, const Params& params) : statement_(&select) {
  Connection::Handles& h = snapshot.db_.handles();
  const auto found = h.snapshots.find(snapshot.id_);
  if (found == h.snapshots.end()) throw DatabaseError(QStringLiteral("The snapshot ended with its attachment"));
  select.impl_->run(params, false, false, found->second.get());
}

// ---------------------------------------------------------------------------
// Snapshot

Snapshot::Snapshot(Connection& db) : db_(db) {
  Connection::Handles& h = db.handles();
  db.attach();
  try {
    Owned<fb::ITransaction> transaction = h.startSnapshot();
    id_ = ++h.snapshotsMade;
    h.snapshots.emplace(id_, std::move(transaction));
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

// Its owner rolls the transaction back: it wrote nothing.
Snapshot::~Snapshot() { db_.handles().snapshots.erase(id_); }

Cursor::~Cursor() { closeQuietly(); }

Cursor::Cursor(Cursor&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}

Cursor& Cursor::operator=(Cursor&& other) noexcept {
  if (this != &other) {
    closeQuietly();
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

void Cursor::closeQuietly() noexcept {
  if (statement_ != nullptr) statement_->impl_->closeCursorQuietly();
}

QStringList Statement::fieldNames() const { return impl_->names; }

bool Statement::isNull(QStringView field) const { return impl_->columnIsNull(*impl_->column(field)); }

QString Statement::textAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->columns.size()) {
    throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
  }
  return impl_->columnText(impl_->columns[static_cast<std::size_t>(index)]);
}

QString Statement::text(QStringView field) const { return impl_->columnText(*impl_->column(field)); }

QString Statement::Impl::columnText(const Column& c) const {
  const Impl* impl_ = this;
  if (impl_->columnIsNull(c)) return {};
  const unsigned char* p = impl_->data(c);
  fb::IUtil* util = master()->getUtilInterface();
  switch (c.type) {
    case SQL_VARYING: {
      unsigned short length;
      std::memcpy(&length, p, sizeof length);
      return handles().decoders.decode(c.charset, reinterpret_cast<const char*>(p + sizeof length), length);
    }
    case SQL_TEXT: {
      // A CHAR keeps its blanks; its bytes are padded to the widest
      // characters, so it is cut back to its declared count of characters.
      QString text = handles().decoders.decode(c.charset, reinterpret_cast<const char*>(p), c.length);
      const qsizetype characters = c.length / bytesPerCharacter(c.charset);
      if (text.size() > characters) text.truncate(characters);
      return text;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return scaledText(impl_->scaledValue(c), -c.scale);
    case SQL_FLOAT: {
      float v;
      std::memcpy(&v, p, sizeof v);
      return doubleText(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return doubleText(v);
    }
    case SQL_TYPE_DATE: {
      ISC_DATE v;
      std::memcpy(&v, p, sizeof v);
      unsigned y, m, d;
      util->decodeDate(v, &y, &m, &d);
      return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)).toString(u"dd.MM.yyyy");
    }
    case SQL_TYPE_TIME: {
      ISC_TIME v;
      std::memcpy(&v, p, sizeof v);
      unsigned hh, mm, ss, fr;
      util->decodeTime(v, &hh, &mm, &ss, &fr);
      return QStringLiteral("%1:%2:%3")
          .arg(hh, 2, 10, QLatin1Char('0'))
          .arg(mm, 2, 10, QLatin1Char('0'))
          .arg(ss, 2, 10, QLatin1Char('0'));
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP v;
      std::memcpy(&v, p, sizeof v);
      unsigned y, m, d, hh, mm, ss, fr;
      util->decodeDate(v.timestamp_date, &y, &m, &d);
      util->decodeTime(v.timestamp_time, &hh, &mm, &ss, &fr);
      return QStringLiteral("%1.%2.%3 %4:%5:%6")
          .arg(d, 2, 10, QLatin1Char('0'))
          .arg(m, 2, 10, QLatin1Char('0'))
          .arg(y, 4, 10, QLatin1Char('0'))
          .arg(hh, 2, 10, QLatin1Char('0'))
          .arg(mm, 2, 10, QLatin1Char('0'))
          .arg(ss, 2, 10, QLatin1Char('0'));
    }
    case SQL_BOOLEAN: return *p != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case SQL_BLOB: return impl_->blobText(c);
    default: return {};
  }
}

std::int64_t Statement::integer(QStringView field) const {
  const Impl::Column& c = *impl_->column(field);
  if (impl_->columnIsNull(c)) return 0;
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      const std::int64_t v = impl_->scaledValue(c);
      return c.scale < 0 ? decimal::divideRounded(v, decimal::kPowersOfTen[-c.scale]) : v;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double v = impl_->floatingValue(c);
      if (!(std::fabs(v) < 9.2e18)) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(v));
      return std::llround(v);
    }
    case SQL_BOOLEAN: return *impl_->data(c) != 0 ? 1 : 0;
    default: {
      const QString t = impl_->columnText(c);
      bool ok = false;
      const qlonglong v = t.trimmed().toLongLong(&ok);
      if (!ok) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(t));
      return v;
    }
  }
}

Currency Statement::currency(QStringView field) const {
  const Impl::Column& c = *impl_->column(field);
  if (impl_->columnIsNull(c)) return {};
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return Currency::fromScaled(impl_->scaledValue(c), -c.scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double v = impl_->floatingValue(c);
      const double ticks = v * static_cast<double>(Currency::kOne);
      if (!(std::fabs(ticks) < 9.2e18)) {
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(doubleText(v)));
      }
      return Currency::fromTicks(std::llround(ticks));
    }
    default: return Currency::parse(impl_->columnText(c));
  }
}

// ---------------------------------------------------------------------------
// Connection

void Connection::Handles::closeCursorsOf(fb::ITransaction* tra) noexcept {
  for (auto& [sql, statement] : cache) {
    Statement::Impl& impl = *statement->impl_;
    if (impl.cursor && impl.cursorTransaction == tra) impl.closeCursorQuietly();
  }
}

void Connection::Handles::releaseStatements() noexcept {
  for (auto& [sql, statement] : cache) statement->impl_->releaseHandles();
  unitStatements.clear();
}

const TransactionDescriptor& sharedTransactionDescriptor() {
  // Filled once, before any thread can read it, and never written again.
  static const TransactionDescriptor descriptor{1, 0, TransactionIsolation::xilREADCOMMITTED, 0};
  return descriptor;
}

void keepAttachmentsOnSignals() {
  ISC_STATUS_ARRAY status{};
  fb_shutdown_callback(
      status, [](const int reason, const int, void*) { return reason == fb_shutrsn_signal ? 1 : 0; },
      fb_shut_confirmation, nullptr);
}

Connection::Connection(ConnectionSettings settings)
    : settings_(std::move(settings)), handles_(std::make_unique<Handles>()) {
  if (settings_.database.trimmed().isEmpty()) throw DatabaseError(Texts::tr("No database was given"));
  handles_->dialect = settings_.dialect;
}

Connection::~Connection() {
  try {
    detach();
  } catch (...) {
    // A failed detach at the end leaves nothing that could be repaired here.
  }
}

bool Connection::attached() const { return handles_->attachment != nullptr; }

std::uint64_t Connection::prepareCount() const { return handles_->prepares; }

Connection::Handles& Connection::handles() { return *handles_; }

namespace {

// The attachment's character set as the engine took it (the name given may
// be an alias, or wrong in case); UTF8 where the engine does not say.
unsigned attachmentCharset(fb::IAttachment* attachment) {
  Status quiet;
  quiet.check.init();
  const unsigned char items[] = {frb_info_att_charset, isc_info_end};
  unsigned char buffer[16] = {};
  attachment->getInfo(&quiet.check, sizeof items, items, sizeof buffer, buffer);
  if ((quiet.check.getState() & fb::IStatus::STATE_ERRORS) != 0 || buffer[0] != frb_info_att_charset) {
    return kCharsetUtf8;
  }
  const auto length = static_cast<short>(isc_portable_integer(buffer + 1, 2));
  if (length <= 0 || length > 4) return kCharsetUtf8;
  return static_cast<unsigned>(isc_portable_integer(buffer + 3, length));
}

// The embedded engine lets one process at a time open a database file; the
// engine's words for it speak of a lock or of an engine instance, not of
// another program.
bool heldByAnotherProcess(const QString& engineText) {
  return engineText.contains(QStringLiteral("already opened"), Qt::CaseInsensitive) ||
         engineText.contains(QStringLiteral("\"lock\" operation"), Qt::CaseInsensitive);
}

}  // namespace

void Connection::attach() {
  Handles& h = *handles_;
  if (h.attachment) return;
  const QByteArray name = databaseName(settings_.database);
  try {
    XpbBuilder dpb(h.status, fb::IXpbBuilder::DPB);
    dpb->insertString(&h.status.wrapper, isc_dpb_user_name, settings_.user.toUtf8().constData());
    if (!settings_.password.isEmpty()) {
      dpb->insertString(&h.status.wrapper, isc_dpb_password, settings_.password.toUtf8().constData());
    }
    if (!settings_.role.isEmpty()) {
      dpb->insertString(&h.status.wrapper, isc_dpb_sql_role_name, settings_.role.toUtf8().constData());
    }
    dpb->insertString(&h.status.wrapper, isc_dpb_lc_ctype, settings_.charset.toUtf8().constData());
    dpb->insertInt(&h.status.wrapper, isc_dpb_sql_dialect, settings_.dialect);
    dpb->insertTag(&h.status.wrapper, isc_dpb_utf8_filename);
    const QByteArray bytes = dpb.bytes();
    if (!h.provider) h.provider.reset(master()->getDispatcher());
    h.attachment.reset(h.provider->attachDatabase(&h.status.wrapper, name.constData(),
                                                  static_cast<unsigned>(bytes.size()),
                                                  reinterpret_cast<const unsigned char*>(bytes.constData())));
  } catch (const fb::FbException& e) {
    const QString engineText = errorText(e);
    QString message = Texts::tr("Cannot open the database %1: %2").arg(QString::fromUtf8(name), engineText);
    if (!message.endsWith(u'.')) message += u'.';
    if (heldByAnotherProcess(engineText)) {
      message += Texts::tr(" Another program (the window or another run of conversor) may hold it open.");
    }
    throw DatabaseError(message);
  }
  h.attachmentLost = false;
  h.charset = attachmentCharset(h.attachment.get());
}

void Connection::detach() {
  Handles& h = *handles_;
  h.releaseStatements();
  h.blobPlaceholders.clear();
  h.throughNetwork.reset();
  h.unitsEnded();
  h.transaction.reset();  // its owner rolls it back
  h.snapshots.clear();    // so do theirs
  Owned<fb::IProvider> provider = std::move(h.provider);
  if (h.attachment) {
    Owned<fb::IAttachment> attachment = std::move(h.attachment);
    try {
      attachment->detach(&h.status.wrapper);
    } catch (const fb::FbException& e) {
      throw h.failure(e);
    }
    ended(attachment);
  }
}

Statement& Connection::statement(const QString& sql) {
  Handles& h = *handles_;
  const auto found = h.cache.find(sql);
  if (found != h.cache.end()) return *found->second;
  auto impl = std::make_unique<Statement::Impl>();
  impl->connection = this;
  impl->sql = sql;
  impl->sqlBytes = sql.toUtf8();
  std::unique_ptr<Statement> statement(new Statement(std::move(impl)));
  try {
    statement->impl_->ensurePrepared();
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
  return *h.cache.emplace(sql, std::move(statement)).first->second;
}

namespace {

BlobTextCast blobTextCast(Connection& connection, const QString& table, const QString& column) {
  // RDB$FIELD_TYPE 261 is a blob; sub-type 1 a text one.
  const Cursor lookup(connection, QStringLiteral(
      "select f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$CHARACTER_SET_ID, cs.RDB$CHARACTER_SET_NAME, "
      "cs.RDB$BYTES_PER_CHARACTER from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = "
      "rf.RDB$FIELD_SOURCE left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
      "where rf.RDB$RELATION_NAME = ? and rf.RDB$FIELD_NAME = ?"),
                      {table, column});
  const unsigned attachmentCharset = connection.handles().charset;  // known once attached
  BlobTextCast cast;
  if (!lookup.eof() && lookup->integer(u"RDB$FIELD_TYPE") == 261 && lookup->integer(u"RDB$FIELD_SUB_TYPE") == 1 &&
      !lookup->isNull(u"RDB$CHARACTER_SET_ID")) {
    const auto charset = static_cast<unsigned>(lookup->integer(u"RDB$CHARACTER_SET_ID"));
    // What needs no blob transliteration: NONE and OCTETS take the bytes as
    // they come, and a UTF8 blob takes the UTF8 text as it is sent when the
    // parameter is described in UTF8 too (the attachment's set, or under
    // NONE the column's).
    const bool asSent = charset == kCharsetNone || charset == kCharsetOctets ||
                        (charset == kCharsetUtf8 && (attachmentCharset == kCharsetUtf8 || attachmentCharset == kCharsetNone));
    if (!asSent) {
      // The string's parameter is described in the attachment's set (under
      // NONE in the column's), in at most 32,764 bytes.
      const auto columnBytes = static_cast<qsizetype>(std::max<std::int64_t>(1, lookup->integer(u"RDB$BYTES_PER_CHARACTER")));
      const auto parameterBytes =
          attachmentCharset == kCharsetNone ? columnBytes : static_cast<qsizetype>(bytesPerCharacter(attachmentCharset));
      cast.maxCharacters = std::min<qsizetype>(kMaxVarcharBytes / columnBytes, (kMaxVarcharBytes - 1) / parameterBytes);
      cast.type = QStringLiteral("VARCHAR(%1) CHARACTER SET %2")
                     .arg(cast.maxCharacters)
                     .arg(lookup->text(u"RDB$CHARACTER_SET_NAME").trimmed());
    }
  }
  return cast;
}

}  // namespace

QString Connection::blobTextPlaceholder(const QString& table, const QString& column, const QString& text,
                                        QStringView marker) {
  Handles& h = *handles_;
  const QString key = table + u'.' + column;
  auto found = h.blobPlaceholders.constFind(key);
  if (found == h.blobPlaceholders.cend()) found = h.blobPlaceholders.insert(key, blobTextCast(*this, table, column));
  // A text longer than the cast carries goes as it is: slower, as exact.
  return !found->type.isEmpty() && text.size() <= found->maxCharacters
             ? QStringLiteral("CAST(%1 AS %2)").arg(marker, found->type)
             : marker.toString();
}

bool Connection::throughNetwork() {
  Handles& h = *handles_;
  if (!h.throughNetwork) {
    // The engine's own word: no protocol names an embedded attachment.
    // A cursor, not openSingleRow(), which asks this.
    const Cursor protocol(
        *this, QStringLiteral("select RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') as PROTOCOL from RDB$DATABASE"));
    h.throughNetwork = !protocol->isNull(u"PROTOCOL");
  }
  return *h.throughNetwork;
}

bool Connection::inTransaction() const { return handles_->transaction != nullptr; }

void Connection::startTransaction(const TransactionDescriptor& descriptor) {
  Handles& h = *handles_;
  if (h.transaction) throw DatabaseError(QStringLiteral("A transaction is already active"));
  attach();
  try {
    h.transaction = h.start(descriptor);
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
  h.unitsEnded();
}

void Connection::startReadOnlySnapshot() {
  Handles& h = *handles_;
  if (h.transaction) throw DatabaseError(QStringLiteral("A transaction is already active"));
  attach();
  try {
    h.transaction = h.startSnapshot();
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
  h.unitsEnded();
}

void Connection::startNoWaitTransaction() {
  Handles& h = *handles_;
  if (h.transaction) throw DatabaseError(QStringLiteral("A transaction is already active"));
  attach();
  static const unsigned char kNoWait[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                          isc_tpb_nowait};
  try {
    h.transaction.reset(h.attachment->startTransaction(&h.status.wrapper, sizeof kNoWait, kNoWait));
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
  h.unitsEnded();
}

void Connection::commit() {
  Handles& h = *handles_;
  if (!h.transaction) return;
  if (!h.trustworthy) throw std::logic_error("a commit of a transaction that holds part of a unit not taken back");
  h.closeCursorsOf(h.transaction.get());
  try {
    h.transaction->commit(&h.status.wrapper);
  } catch (const fb::FbException& e) {
    // The transaction stays active: the caller may still roll it back.
    h.raise(e);
  }
  ended(h.transaction);
  h.unitsEnded();
}

void Connection::rollback() {
  Handles& h = *handles_;
  if (!h.transaction) return;
  h.closeCursorsOf(h.transaction.get());
  Owned<fb::ITransaction> tra = std::move(h.transaction);
  h.unitsEnded();
  try {
    tra->rollback(&h.status.wrapper);
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
  ended(tra);
}

bool Connection::trustworthy() const { return handles_->trustworthy; }

bool Connection::attachmentLost() const { return handles_->attachmentLost; }

void Connection::beginUnit(UnitWrites writes) { handles_->units.push_back({.oneWrite = writes == UnitWrites::One}); }

void Connection::endUnit() {
  Handles& h = *handles_;
  if (h.units.empty()) return;
  const Handles::Unit unit = h.units.back();
  const std::size_t depth = h.units.size() - 1;
  h.units.pop_back();
  if (!unit.savepoint || !h.transaction) return;
  // An outermost unit's savepoint is left standing: the next outermost
  // unit's SAVEPOINT of the same name releases it, and a commit ends it.
  // A row of one short statement then costs two statements, not three.
  if (depth == 0) return;
  try {
    h.unitStatement(depth, 1)->execute(&h.status.wrapper, h.transaction.get(), nullptr, nullptr, nullptr, nullptr);
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

void Connection::undoUnit() {
  Handles& h = *handles_;
  if (h.units.empty()) return;
  const Handles::Unit unit = h.units.back();
  const std::size_t depth = h.units.size() - 1;
  h.units.pop_back();
  // A unit of one write whose write went through has nothing to go back to.
  if (unit.wrote) throw DatabaseError(Texts::tr("A unit's write cannot be taken back: it set no savepoint"));
  if (!unit.savepoint || !h.transaction) return;
  try {
    h.unitStatement(depth, 2)->execute(&h.status.wrapper, h.transaction.get(), nullptr, nullptr, nullptr, nullptr);
    h.unitStatement(depth, 1)->execute(&h.status.wrapper, h.transaction.get(), nullptr, nullptr, nullptr, nullptr);
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

Unit::Unit(Connection& db, UnitWrites writes) : db_(db) { db_.beginUnit(writes); }

Unit::~Unit() {
  if (open_) undo();
}

void Unit::keep() {
  if (!open_) throw std::logic_error("a unit kept after it ended");
  open_ = false;
  db_.endUnit();
}

bool Unit::undo() noexcept {
  if (!open_) return db_.trustworthy();
  open_ = false;
  try {
    db_.undoUnit();
    return true;
  } catch (...) {
    db_.handles_->trustworthy = false;
    return false;
  }
}

namespace {

QString withoutBlockPosition(const QString& message) {
  static const QRegularExpression position(QStringLiteral("; At block line: \\d+, col: \\d+$"));
  return QString(message).remove(position);
}

}  // namespace

void executeBlock(Connection& db, const QString& block, const Params& params) {
  try {
    db.statement(block).execute(params);
  } catch (const LockConflict& e) {
    throw LockConflict(withoutBlockPosition(e.message()));
  } catch (const DatabaseError& e) {
    throw DatabaseError(withoutBlockPosition(e.message()));
  }
}

}  // namespace conversor::db
