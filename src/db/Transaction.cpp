/*
 * Starts, commits and rolls back the connection's one explicit transaction, and supplies the short
 * ones that statements run in on their own. The three public starts refuse a second transaction,
 * attach, and fill the member once the engine has granted the new one. A failed commit leaves the
 * transaction active, while a rollback gives it up before asking the engine. After a start and at
 * either end, unitsEnded is called for the unit bookkeeping.
 */
#include <ibase.h>

#include <stdexcept>
#include <utility>

#include "db/EngineHandles.h"

namespace conversor::db {

const TransactionDescriptor& sharedTransactionDescriptor() {
  // Filled once, before any thread can read it, and never written again.
  static const TransactionDescriptor descriptor{1, 0, TransactionIsolation::xilREADCOMMITTED, 0};
  return descriptor;
}

// Builds the parameter block at the first use of an isolation level and keeps it in tpbs. The
// level alone decides its content; the descriptor's other members play no part.
const QByteArray& Connection::Handles::tpb(const TransactionDescriptor& descriptor) {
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
    // Stored last, so a builder call that throws leaves the entry empty and the next use builds it
    // again.
    bytes = builder.bytes();
  }
  return bytes;
}

Owned<fb::ITransaction> Connection::Handles::start(const TransactionDescriptor& descriptor) {
  const QByteArray& bytes = tpb(descriptor);
  return Owned<fb::ITransaction>(attachment->startTransaction(
      &status.wrapper, static_cast<unsigned>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData())));
}

Owned<fb::ITransaction> Connection::Handles::startSnapshot() {
  static const unsigned char kSnapshot[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
  return Owned<fb::ITransaction>(attachment->startTransaction(&status.wrapper, sizeof kSnapshot, kSnapshot));
}

void Connection::Handles::commitOwn(Owned<fb::ITransaction>& tra) {
  // When the commit throws, ended is not reached and the caller still owns the transaction.
  tra->commit(&status.wrapper);
  ended(tra);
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
  // The blocks from tpb wait for a conflicting transaction to end; with nowait the conflict is
  // reported at once.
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
  // Unit::undo clears trustworthy when a unit could not be taken back. A commit would then keep
  // part of that unit's work, so rollback is left as the way to end the transaction.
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
  // Taken out of the member first: even when the engine's rollback throws, inTransaction is false
  // afterwards.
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

}  // namespace conversor::db
